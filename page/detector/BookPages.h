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

// Straightens the curled lines of print of the page in `picture`, in place. Answers 1
// when the page was flattened, 0 when it was left as it is (flat, a table, too few
// lines, or arguments that can't be used).
int ScannerFlattenPage(unsigned char* picture, int width, int height, int stride);

#define SCANNER_FIND_TEXT_PAGE_SYMBOL "ScannerFindTextPage"
#define SCANNER_FIND_SPREAD_SYMBOL "ScannerFindSpread"
#define SCANNER_FLATTEN_PAGE_SYMBOL "ScannerFlattenPage"
}
