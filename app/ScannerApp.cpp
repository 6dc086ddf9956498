#include "ScannerApp.h"

#include "MediaFramework.h"
#include "ScannerDlg.h"
#include "platform/MainWindow.h"
#include "platform/StockTranslations.h"

bool CScannerApp::InitInstance()
{
    // Before any window: Qt's own dialogs and boxes speak the program's language.
    platform::InstallStockTranslations();
    // The camera relies on the media framework being set up on this, the user-interface,
    // thread: the main window does that right after its first paint, and before any
    // command it runs.
    {
        CScannerDlg dialog;
        platform::SetMainWindow(&dialog);
        dialog.DoModal();
        platform::SetMainWindow(nullptr);
    }
    return false;
}

int CScannerApp::ExitInstance()
{
    ShutDownMediaFramework();
    return 0;
}
