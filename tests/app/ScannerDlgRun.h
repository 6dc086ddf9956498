#pragma once
// Runs the main window modally as the program does and drives it from inside its modal
// run, the way a user would reach it; the window is closed however the checks end.

#include "app/ScannerDlg.h"

#include <QScopeGuard>
#include <QTimer>

#include <functional>

// Runs `whileOpen` once the window is open, then ends the run with the close box unless
// `whileOpen` ended it itself. Returns what DoModal returned.
inline int RunScannerDlg(CScannerDlg& dialog, const std::function<void()>& whileOpen)
{
    QTimer::singleShot(0, &dialog, [&] {
        const auto closeAfterwards = qScopeGuard([&] {
            if (dialog.isVisible())
                dialog.close();
        });
        whileOpen();
    });
    return dialog.DoModal();
}
