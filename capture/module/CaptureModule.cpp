/*
 * Thin C-linkage entries that forward to GStreamer and the video dialog; default visibility keeps
 * their unmangled names findable at run time.
 */
#include "CaptureModule.h"

#include "capture/VideoDlg.h"

#include <gst/gst.h>

extern "C" {

__attribute__((visibility("default"))) void ScannerStartMediaFramework()
{
    gst_init(nullptr, nullptr);
}

__attribute__((visibility("default"))) void ScannerStopMediaFramework()
{
    gst_deinit();
}

__attribute__((visibility("default"))) void ScannerRunVideoWindow()
{
    CVideoDlg dialog;
    dialog.DoModal();
}
}
