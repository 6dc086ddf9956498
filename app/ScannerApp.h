#pragma once
// The application object: runs the main window modally and shuts the media framework
// down again when the program ends.

class CScannerApp {
public:
    // Runs the whole program. Returns false: there is no message loop of its own to run
    // afterwards, the program ends when the main window's modal run does.
    bool InitInstance();
    // The program's exit code.
    int ExitInstance();
};
