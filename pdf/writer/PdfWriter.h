#pragma once
// The entries of the module that builds the searchable PDF's file structure with qpdf. The
// module is loaded only when a PDF is first exported: qpdf brings a cryptography library
// along whose loading alone would cost the program's start more than a tenth of its time.

#include <stddef.h>

// Every glyph of the glyphless font is this wide, in thousandths of the font size.
inline constexpr int kGlyphlessWidth = 500;

extern "C" {

// One document being built.
struct ScannerPdfWriter;

// An image over a whole page. `dataFile` (the file name's bytes as the file system takes
// them, zero-ended) holds the image's stream data: a JPEG file's own bytes when `dct`, else
// 8-bit samples row by row without padding.
struct ScannerPdfImage {
    int dct;
    int width;
    int height;
    int components;  // 1 grey, 3 RGB, 4 CMYK
    int invertedCmyk;
    const char* dataFile;
};

// Takes the next `size` bytes of the file; answers 0 to end the writing there.
typedef int (*ScannerPdfOutput)(void* context, const unsigned char* data, size_t size);

// A new, empty document whose text layers draw in the TrueType font `font` (`fontSize`
// bytes, embedded as it is), named `fontName` in every page's resources; null when it
// can't be made.
ScannerPdfWriter* ScannerPdfCreate(const char* font, size_t fontSize, const char* fontName);
void ScannerPdfDestroy(ScannerPdfWriter* writer);

// Appends a page of `width` × `height` points showing `image` over the whole page (null:
// an empty page), then the text-layer operators `text` (`textSize` bytes). Answers 1 when
// the page was added.
int ScannerPdfAddPage(ScannerPdfWriter* writer, double width, double height, const ScannerPdfImage* image,
                      const char* text, size_t textSize);

// Writes the whole file through `output`, reading each image's data from its file meanwhile.
// Answers 1 when the file was written whole, 0 when an image file can't be read or `output`
// ended the writing.
int ScannerPdfWrite(ScannerPdfWriter* writer, ScannerPdfOutput output, void* context);

// The symbols the program looks the entries up by.
#define SCANNER_PDF_CREATE_SYMBOL "ScannerPdfCreate"
#define SCANNER_PDF_DESTROY_SYMBOL "ScannerPdfDestroy"
#define SCANNER_PDF_ADD_PAGE_SYMBOL "ScannerPdfAddPage"
#define SCANNER_PDF_WRITE_SYMBOL "ScannerPdfWrite"
}
