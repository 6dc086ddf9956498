#pragma once
// The blocks of a page as the recognition program gave them, mended before they are put in
// reading order (ocr/ReadingOrder.h): the columns it took for one block cut apart, and the
// narrow strips it made of a dense character grid joined back into whole lines.

#include "ocr/PageWords.h"

#include <QList>
#include <QRect>

struct CBlock {
    QRect box;
    QList<COcrLine> lines;
};

// The rows two boxes share, in pixels (negative: the gap between them).
double VerticalOverlap(const QRect& a, const QRect& b);

// Whether two lines stand on the same row: heights alike, half the lower one's shared.
bool OnOneRow(const QRect& a, const QRect& b);

// The page's lines in blocks by the program's block number, in the order the blocks come.
QList<CBlock> BlocksOf(const QList<COcrLine>& lines);

// Every block whose lines have gutters between columns of text (not the space between the
// cells of a table), as one block a column, and a line that crosses them a block of its own.
QList<CBlock> ColumnsSplit(const QList<CBlock>& blocks);

// Neighbouring blocks whose lines continue each other on most rows, a character's gap
// apart, as one block of their rows.
QList<CBlock> GridsJoined(const QList<CBlock>& blocks);

// The lines joined into one block: the lines side by side on each row one line, its pieces
// left to right, each keeping its words' order; rows top to bottom.
CBlock JoinedRows(QList<COcrLine> lines);
