#include "ocr/ReadingOrder.h"

#include "ocr/CjkText.h"
#include "ocr/PageBlocks.h"
#include "ocr/TableCells.h"

#include <algorithm>
#include <numeric>

namespace {

enum class EAxis { Across, Down };

int Start(const QRect& box, EAxis axis)
{
    return axis == EAxis::Across ? box.left() : box.top();
}

int End(const QRect& box, EAxis axis)
{
    return axis == EAxis::Across ? box.right() : box.bottom();
}

// The blocks in runs that no gap along `axis` separates, each run's blocks closer to the
// start than the next run's.
QList<QList<qsizetype>> RunsAlong(QList<qsizetype> members, const QList<CBlock>& blocks, EAxis axis)
{
    std::stable_sort(members.begin(), members.end(), [&](qsizetype a, qsizetype b) {
        return Start(blocks[a].box, axis) < Start(blocks[b].box, axis);
    });
    QList<QList<qsizetype>> runs;
    int end = 0;
    for (const qsizetype member : members) {
        if (runs.isEmpty() || Start(blocks[member].box, axis) > end) {
            runs.append(QList<qsizetype>{});
            end = End(blocks[member].box, axis);
        }
        runs.last().append(member);
        end = std::max(end, End(blocks[member].box, axis));
    }
    return runs;
}

bool HasColumns(const QList<qsizetype>& members, const QList<CBlock>& blocks)
{
    return RunsAlong(members, blocks, EAxis::Across).size() > 1;
}

// The bands of a part, top to bottom, where neighbouring bands that stand in the same
// columns are one band: the program often ends the blocks of every column at the same
// height, and the page's columns go on below.
QList<QList<qsizetype>> BandsOf(const QList<qsizetype>& members, const QList<CBlock>& blocks)
{
    QList<QList<qsizetype>> bands;
    for (const QList<qsizetype>& run : RunsAlong(members, blocks, EAxis::Down)) {
        if (!bands.isEmpty() && HasColumns(bands.last(), blocks) && HasColumns(run, blocks) &&
            HasColumns(bands.last() + run, blocks)) {
            bands.last() += run;
            continue;
        }
        bands.append(run);
    }
    return bands;
}

// The lines joined from several blocks, as one block: the first one's.
void AppendAsOneBlock(const CBlock& joined, QList<COcrLine>& ordered)
{
    const int block = joined.lines.constFirst().block;
    for (COcrLine line : joined.lines) {
        line.block = block;
        ordered.append(line);
    }
}

// Columns first, left to right: a gap from top to bottom of the part is a gutter. Where
// something runs across the gutters (a heading), the part is cut into bands top to bottom,
// and each band looked at again. Blocks that overlap both ways, which no cut parts, are
// pieces of one run of lines (the program's strips of a grid that are not side by side on
// every row): their lines are read row by row.
void AppendInOrder(const QList<qsizetype>& members, const QList<CBlock>& blocks, QList<COcrLine>& ordered)
{
    if (members.size() == 1) {
        ordered += blocks[members.constFirst()].lines;
        return;
    }
    QList<QList<qsizetype>> parts = RunsAlong(members, blocks, EAxis::Across);
    if (AreTableColumns(parts, blocks)) {
        QList<COcrLine> cells;
        for (const qsizetype member : members)
            cells += blocks[member].lines;
        AppendAsOneBlock(TableRows(cells), ordered);
        return;
    }
    if (parts.size() == 1)
        parts = BandsOf(members, blocks);
    if (parts.size() == 1) {
        QList<COcrLine> lines;
        for (const qsizetype member : members)
            lines += blocks[member].lines;
        AppendAsOneBlock(JoinedRows(lines), ordered);
        return;
    }
    for (const QList<qsizetype>& part : parts)
        AppendInOrder(part, blocks, ordered);
}

QString LineText(const COcrLine& line)
{
    QString text;
    for (const COcrWord& word : line.words) {
        if (!text.isEmpty() && SpaceBetween(text, word.text))
            text += u' ';
        text += word.text;
    }
    return text;
}

}  // namespace

QList<COcrLine> InReadingOrder(const QList<COcrLine>& lines)
{
    const QList<CBlock> blocks = GridsJoined(ColumnsSplit(BlocksOf(lines)));
    QList<qsizetype> members(blocks.size());
    std::iota(members.begin(), members.end(), 0);
    QList<COcrLine> ordered;
    if (!members.isEmpty())
        AppendInOrder(members, blocks, ordered);
    return ordered;
}

QString ReadingOrderText(const QList<COcrLine>& lines)
{
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += lines[i].block == lines[i - 1].block ? u"\n" : u"\n\n";
        text += LineText(lines[i]);
    }
    return lines.isEmpty() ? text : text + u'\n';
}

QString PageTextOfWordList(const QByteArray& tsv)
{
    return ReadingOrderText(InReadingOrder(ReadTsvLines(tsv)));
}
