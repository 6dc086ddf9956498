#pragma once
// The entries of the module that finds and straightens pages with OpenCV's image
// processing. The module is loaded only when a page is first looked for, so that the
// program's start need not load OpenCV.

extern "C" {

// Looks for the page in `height` rows of `width` blue-green-red pixels, `stride` bytes
// apart. Answers 1 and fills `corners` (x, y of top-left, top-right, bottom-right,
// bottom-left) when a whole page lies in the picture, else 0.
int ScannerFindPage(const unsigned char* bgr, int width, int height, int stride, double corners[8]);

// Maps the quadrilateral `corners` (as ScannerFindPage gives them) of the `source` picture
// onto the whole `target` rectangle, bilinearly. Both pictures hold three bytes a pixel, in
// the same order. Answers 1 when done, 0 when the arguments can't be used.
int ScannerWarpPage(const unsigned char* source, int sourceWidth, int sourceHeight, int sourceStride,
                    const double corners[8], unsigned char* target, int targetWidth, int targetHeight,
                    int targetStride);

// The symbols the program looks the entries up by.
#define SCANNER_FIND_PAGE_SYMBOL "ScannerFindPage"
#define SCANNER_WARP_PAGE_SYMBOL "ScannerWarpPage"
}
