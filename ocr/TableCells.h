#pragma once
// The cells of a table that the recognition program gave as blocks of their own, one line
// each (it does so on a photograph, where the table stands at a slant and the rules cut
// its rows apart): told apart from columns of text, and read row by row.

#include "ocr/PageBlocks.h"

#include <QList>

// Whether the parts of a page, side by side from left to right (lists of indices into
// `blocks`), are the columns of a table's cells: each part mostly blocks of one line, most
// of which stand on a row with one of the next part's, and the space between the parts
// as wide as their cells or wider (a gutter between columns of text is narrow beside them).
bool AreTableColumns(const QList<QList<qsizetype>>& parts, const QList<CBlock>& blocks);

// The cells in rows: each cell, from left to right, goes on after the row whose last cell
// stands to its left on the same row, so that a row at a slant stays one; rows top to
// bottom by their first cell.
CBlock TableRows(QList<COcrLine> cells);
