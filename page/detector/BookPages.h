#pragma once
// The module's entries for books and pages that fill the frame: a page found by its print
// where its edges are not all in the picture, an open book's two pages, and a curled
// page's lines made straight.

extern "C" {

// Looks for a page by its print, for a picture whose page fills the frame or runs off
// its edge (a book's page, the facing page beside it). Answers 1 and fills `corners` (as
// ScannerFindPage does) with the page's print and its margins, bounded by the edges of
// the paper that are in the picture, else 0.
int ScannerFindTextPage(const unsigned char* bgr, int width, int height, int stride, double corners[8]);

// Looks for an open book's two pages. Answers 1 and fills `pages` with the left page's
// corners, then the right page's, each cut at the spine, else 0.
int ScannerFindSpread(const unsigned char* bgr, int width, int height, int stride, double pages[16]);

// Where a flattened page's pixels go: answers room for `height` rows of `width` pixels of
// three bytes each, `*stride` bytes apart, or null.
typedef unsigned char* (*ScannerPictureRoom)(void* context, int width, int height, int* stride);

// Straightens the curled lines of print of the page in `picture` and stretches out the
// paper that was foreshortened where it rose, into the room `room` gives (as high as the
// picture, at least as wide). Answers 1 when the page was flattened, 0 when it was left as
// it is (flat, a table, too few lines, no room, or arguments that can't be used).
int ScannerFlattenPage(const unsigned char* picture, int width, int height, int stride,
                       ScannerPictureRoom room, void* context);

#define SCANNER_FIND_TEXT_PAGE_SYMBOL "ScannerFindTextPage"
#define SCANNER_FIND_SPREAD_SYMBOL "ScannerFindSpread"
#define SCANNER_FLATTEN_PAGE_SYMBOL "ScannerFlattenPage"
}
