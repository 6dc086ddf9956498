#pragma once
// The recognition's result in reading order: the program's text is replaced, in the run's
// private folder, by the text of its word list read in the page's reading order, before
// the result is put beside the picture.

#include "ocr/OcrRun.h"

enum class EOrderedResult {
    Ordered,     // the result now holds the text in reading order
    AsWritten,   // no word list: the program's text stays as it wrote it
    NotWritten,  // the ordered text could not be written
};

// Reads `run.programWordListPath` and replaces `run.programResultPath` with its text in
// reading order (ReadingOrder.h), as UTF-8.
EOrderedResult PutResultInReadingOrder(const COcrRun& run);
