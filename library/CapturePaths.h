#pragma once
// The program's fixed places. There are no settings: every part asks here. The home folder
// is read at each call, so a test that points HOME elsewhere sees its own places; without
// a HOME it is the user's home folder from the password database.

#include <QString>

// Folder above the capture folder, with its closing slash; home of the temporary image.
QString ScannerFolder();

// Folder of every still, with its closing slash, as created and as still paths are built.
QString CaptureFolder();

// The same folder without the closing slash: where the import dialog opens.
QString CaptureFolderWithoutSlash();

// Black-and-white image written for the recognition program, in ScannerFolder().
QString RecognitionTempImagePath();

// The external recognition program.
QString RecognitionProgramPath();

// Creates the capture folder and every missing folder above it. Start-up does not look at
// the answer: without the folder, stills just fail to be written.
bool MakeSureCaptureFolderExists();

// The strip kept between runs: its pictures, their order and the current one.
QString StripStatePath();
