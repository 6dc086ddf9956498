#pragma once
// The application's main window, as the application object records it. Dialogs made
// without a parent are owned by it, so they stay above it and centre on it, and windows
// that announce pictures find it here whichever window is active.

class QWidget;

namespace platform {

// GUI thread. Null forgets the record (the main window's run has ended).
void SetMainWindow(QWidget* window);
// GUI thread. The recorded main window, or null when none is recorded or it is gone.
QWidget* MainWindow();

}  // namespace platform
