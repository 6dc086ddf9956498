#pragma once
// Runs a dialog modally as the program does and drives it from inside its modal run, the
// way a user reaches it; the dialog is ended however the checks end.

#include "platform/Dialog.h"

#include <QScopeGuard>
#include <QTimer>

#include <functional>

// What DoModal returns when the dialog was still open after `whileOpen`.
inline constexpr int kEndedByTheTest = -2;

// Calls `whileOpen` once the dialog is open, then ends the dialog unless `whileOpen`
// ended it itself. Returns what DoModal returned.
inline int RunModal(platform::CDialog& dialog, const std::function<void()>& whileOpen)
{
    QTimer::singleShot(0, &dialog, [&] {
        const auto endAfterwards = qScopeGuard([&] {
            if (dialog.isVisible())
                dialog.done(kEndedByTheTest);
        });
        whileOpen();
    });
    return dialog.DoModal();
}
