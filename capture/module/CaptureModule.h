#pragma once
// The entries of the module that holds the capture side: the video window, the camera
// pipeline, the JPEG still writer and the media framework (GStreamer) under them. The
// program links none of their libraries: it loads the module when it first sets the
// framework up, right after the main window's first paint, so nothing of GStreamer is
// loaded before the window shows.

extern "C" {

// Sets the media framework up. User-interface thread.
void ScannerStartMediaFramework();
// Shuts it down. At the end of the program.
void ScannerStopMediaFramework();
// Runs the video window, modal; without a parent it is owned by the main window.
void ScannerRunVideoWindow();

// The symbols the program looks the entries up by.
#define SCANNER_START_MEDIA_FRAMEWORK_SYMBOL "ScannerStartMediaFramework"
#define SCANNER_STOP_MEDIA_FRAMEWORK_SYMBOL "ScannerStopMediaFramework"
#define SCANNER_RUN_VIDEO_WINDOW_SYMBOL "ScannerRunVideoWindow"
}
