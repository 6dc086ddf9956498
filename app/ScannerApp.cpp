#include "ScannerApp.h"

#include "ScannerDlg.h"
#include "platform/MainWindow.h"

#include <gst/gst.h>

bool CScannerApp::InitInstance()
{
    // The camera and picture loading rely on the media framework having been set up on
    // this, the user-interface, thread.
    gst_init(nullptr, nullptr);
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
    gst_deinit();
    return 0;
}
