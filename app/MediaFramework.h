#pragma once
// When the media framework (GStreamer) is set up. Setting it up reads the registry of every
// plugin, and for a new user first builds it, which the main window's first paint doesn't
// need: so it runs on the user-interface thread right after that paint. Whatever uses
// GStreamer calls EnsureMediaFramework first; once set up, that costs nothing.
//
// The framework and everything that uses it (the video window, the pipeline, the still
// writer) live in the capture module (capture/module), which the program loads the first
// time it sets the framework up: the program links none of GStreamer's libraries, so they
// are not loaded before the window shows. Without the module the camera can't be used and
// Scan does nothing.

class QObject;

// Sets the framework up now unless it already is. User-interface thread.
void EnsureMediaFramework();
// Sets it up as soon as `context`'s thread is idle again.
void StartMediaFrameworkSoon(QObject* context);
// Shuts it down if it was set up. At the end of the program.
void ShutDownMediaFramework();
// The Scan command's video window, modal, with the framework set up first.
void RunVideoWindow();
