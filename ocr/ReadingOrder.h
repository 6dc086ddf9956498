#pragma once
// The reading order of a recognised page, judged from the blocks of the recognition
// program's own page analysis: the narrow false columns it makes of a dense character grid
// are put back together into whole lines, and the page's columns are read one after the
// other, left to right, with what runs across them (a heading) where it stands.

#include "ocr/PageWords.h"

#include <QByteArray>
#include <QString>

// The page's lines in reading order. Lines of neighbouring blocks that stand side by side
// on the same row, a character's gap apart, on most rows of both, are one line (the words
// in order from left to right); blocks are then ordered by cutting the page at the gaps
// that no block crosses, down its columns first and across its bands second. Within a
// block the lines keep the program's order.
QList<COcrLine> InReadingOrder(const QList<COcrLine>& lines);

// The text of lines in reading order: the words of a line joined as the script wants
// (a space between words, none between Chinese characters), a line a text line, and an
// empty line where a block ends.
QString ReadingOrderText(const QList<COcrLine>& lines);

// The text of a page from the program's word list of it.
QString PageTextOfWordList(const QByteArray& tsv);
