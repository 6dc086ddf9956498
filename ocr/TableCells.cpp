#include "ocr/TableCells.h"

#include <algorithm>

namespace {

// A part is a column of cells when at least this share of its blocks are single lines.
constexpr double kCellBlocksShare = 0.5;
// A table has at least this many rows of cells.
constexpr int kTableRowsMinimum = 3;
// Neighbouring columns of cells share their rows: at least this share of the shorter one's
// cells stand on a row with a cell of the other.
constexpr double kSharedRowsShare = 0.5;
// The space between a table's columns is wider than this share of the narrower one (as
// the program's own blocks are mended, ocr/PageBlocks.cpp).
constexpr double kGutterShare = 0.5;

// The blocks of a single line among the part's, when they are most of them.
QList<QRect> CellsOf(const QList<qsizetype>& part, const QList<CBlock>& blocks)
{
    QList<QRect> cells;
    for (const qsizetype member : part) {
        if (blocks[member].lines.size() == 1)
            cells.append(blocks[member].box);
    }
    return cells.size() >= kCellBlocksShare * double(part.size()) ? cells : QList<QRect>{};
}

QRect BoxOf(const QList<qsizetype>& part, const QList<CBlock>& blocks)
{
    QRect box;
    for (const qsizetype member : part)
        box |= blocks[member].box;
    return box;
}

bool AreNeighbouringColumns(const QList<qsizetype>& left, const QList<qsizetype>& right,
                            const QList<CBlock>& blocks)
{
    const QList<QRect> leftCells = CellsOf(left, blocks);
    const QList<QRect> rightCells = CellsOf(right, blocks);
    const qsizetype shorter = std::min(leftCells.size(), rightCells.size());
    if (shorter < kTableRowsMinimum)
        return false;
    const QList<QRect>& fewer = leftCells.size() <= rightCells.size() ? leftCells : rightCells;
    const QList<QRect>& more = leftCells.size() <= rightCells.size() ? rightCells : leftCells;
    const qsizetype shared = std::count_if(fewer.cbegin(), fewer.cend(), [&more](const QRect& cell) {
        return std::any_of(more.cbegin(), more.cend(),
                           [&cell](const QRect& other) { return OnOneRow(cell, other); });
    });
    if (shared < kSharedRowsShare * double(shorter))
        return false;
    const QRect leftBox = BoxOf(left, blocks);
    const QRect rightBox = BoxOf(right, blocks);
    const int gap = rightBox.left() - leftBox.right() - 1;
    return gap > kGutterShare * std::min(leftBox.width(), rightBox.width());
}

}  // namespace

bool AreTableColumns(const QList<QList<qsizetype>>& parts, const QList<CBlock>& blocks)
{
    if (parts.size() < 2)
        return false;
    for (qsizetype p = 0; p + 1 < parts.size(); ++p) {
        if (!AreNeighbouringColumns(parts[p], parts[p + 1], blocks))
            return false;
    }
    return true;
}

CBlock TableRows(QList<COcrLine> cells)
{
    std::stable_sort(cells.begin(), cells.end(),
                     [](const COcrLine& a, const COcrLine& b) { return a.box.left() < b.box.left(); });
    QList<QList<COcrLine>> rows;
    for (const COcrLine& cell : cells) {
        qsizetype best = -1;
        double bestOverlap = 0;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QRect& last = rows[r].constLast().box;
            if (last.right() >= cell.box.left() || !OnOneRow(last, cell.box))
                continue;
            const double overlap = VerticalOverlap(last, cell.box);
            if (overlap > bestOverlap) {
                best = r;
                bestOverlap = overlap;
            }
        }
        if (best < 0) {
            rows.append(QList<COcrLine>{});
            best = rows.size() - 1;
        }
        rows[best].append(cell);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QList<COcrLine>& a, const QList<COcrLine>& b) {
        return a.constFirst().box.top() < b.constFirst().box.top();
    });
    CBlock joined;
    for (const QList<COcrLine>& pieces : rows) {
        COcrLine row = pieces.constFirst();
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            row.box |= pieces[i].box;
            row.words += pieces[i].words;
        }
        joined.box |= row.box;
        joined.lines.append(row);
    }
    return joined;
}
