#include "ScannerApp.h"

#include "ScannerDlg.h"

#include <gst/gst.h>

bool CScannerApp::InitInstance()
{
    // The camera and picture loading rely on the media framework having been set up on
    // this, the user-interface, thread.
    gst_init(nullptr, nullptr);
    {
        CScannerDlg dialog;
        dialog.DoModal();
    }
    return false;
}

int CScannerApp::ExitInstance()
{
    gst_deinit();
    return 0;
}
