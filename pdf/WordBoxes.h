#pragma once
// The words the recognition program found on one page, line by line in reading order, with
// the box each one covers in the picture's pixels: what the text layer is laid out from.
// The layer's text is extracted, copied and searched in the order it is written, so it is
// written in the order the recognition's text is read in (ocr/ReadingOrder.h).

#include "ocr/PageWords.h"

// The lines of the program's word list (ReadTsvLines) in reading order.
QList<COcrLine> ParseTsvWordBoxes(const QByteArray& tsv);

// The lines of every page of a word list of several pages (ReadTsvPages), each page's in
// reading order.
QMap<int, QList<COcrLine>> ParseTsvPages(const QByteArray& tsv);
