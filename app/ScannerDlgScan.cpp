// The Scan command: the live camera view, whose stills reach the main window's strip.

#include "ScannerDlg.h"

#include "MediaFramework.h"

void CScannerDlg::OnScan()
{
    // Without a parent the video window is owned by the application's main window.
    RunVideoWindow();
}
