#pragma once
// The one entry of the module that makes the recognition's black-and-white image with the
// image codecs of OpenCV. The module is loaded only when a recognition first needs it:
// those codecs bring a hundred libraries along, which the program's start would otherwise
// load before its window could show.

extern "C" {

// What ScannerMakeBlackWhiteImage answers.
enum ScannerBlackWhiteImageResult {
    kScannerImageWritten = 0,
    kScannerPictureUnreadable = 1,
    kScannerImageNotWritten = 2,
};

// Loads `picture` as an 8-bit grey image, makes every byte above 128 white and every other
// one black, and writes it to `image`, whose extension decides the format. Both are file
// names in the file system's encoding.
int ScannerMakeBlackWhiteImage(const char* picture, const char* image);

// The symbol the program looks the entry up by.
#define SCANNER_BLACK_WHITE_IMAGE_SYMBOL "ScannerMakeBlackWhiteImage"
}
