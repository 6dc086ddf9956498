#pragma once
// The one entry of the module that makes the recognition's black-and-white image with the
// image codecs of OpenCV. The module is loaded only when a recognition first needs it:
// those codecs bring a hundred libraries along, which the program's start would otherwise
// load before its window could show. It decodes and encodes in memory only: which files
// may be read, and how the image reaches the disk, is the caller's to decide.

#include <stddef.h>

extern "C" {

// What ScannerEncodeBlackWhiteImage answers.
enum ScannerBlackWhiteImageResult {
    kScannerImageWritten = 0,
    kScannerPictureUnreadable = 1,
    kScannerImageNotWritten = 2,
};

// Receives the encoded image; answers whether it was taken whole.
typedef int (*ScannerImageSink)(void* context, const unsigned char* bytes, size_t size);

// Decodes the `size` bytes of a picture file at `picture` as an 8-bit grey image, makes
// every pixel at most a quarter of the paper's level around it black, every one at least
// 0.95 of it white, and stretches the grey between over the whole range, encodes it in the format that
// `extension` (".jpg") names and hands the bytes to `sink`.
int ScannerEncodeBlackWhiteImage(const unsigned char* picture, size_t size, const char* extension,
                                 ScannerImageSink sink, void* context);

// The symbol the program looks the entry up by.
#define SCANNER_BLACK_WHITE_IMAGE_SYMBOL "ScannerEncodeBlackWhiteImage"
}
