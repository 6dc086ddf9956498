#include "ocr/PageBlocks.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace {

// Two lines stand on the same row when they share at least this much of the lower one's
// height.
constexpr double kSameRowOverlap = 0.5;
// Lines of a row are parts of one line while the gap between them is at most this many
// line heights: the gaps of a character grid are a fraction of a character, a column's
// gutter is wider than two.
constexpr double kCharacterGap = 1.0;
// A line's box may reach this far into its neighbour's (a photograph's slant).
constexpr double kOverlapAllowed = 0.5;
// Heights of lines of one row differ at most by this factor.
constexpr double kHeightRatio = 1.6;
// Blocks are fragments of one grid when at least this share of the shorter one's lines
// continue in the other, and on two rows at least where both have two (the program leaves
// single lines of a grid as blocks of their own, too).
constexpr double kSharedRowsShare = 0.5;
constexpr int kSharedRowsMinimum = 2;

// A gap between words this many line heights wide, free down most of a block's lines and
// with words on both sides, is a gutter between columns that the program took for one.
constexpr double kGutterWidth = 1.2;
// A gutter may be crossed by this share of the block's lines, and by one line in any case
// (a heading across the columns).
constexpr double kCrossingShare = 0.1;
// Fewer lines than this make no columns.
constexpr int kColumnLinesMinimum = 3;
// A gutter between columns of text is at most this share of the narrower column's width;
// a wider one lies between the cells of a table, which is read row by row, as the program
// gives its lines.
constexpr double kGutterShare = 0.5;

struct CGutter {
    int left;
    int right;
};

// Whether the boxes stand side by side, not over each other (the lines of a slanted or
// curled page, which a row must not shuffle together).
bool SideBySide(const QRect& a, const QRect& b)
{
    const int allowed = int(kOverlapAllowed * std::min(a.height(), b.height()));
    return a.right() - allowed < b.left() || b.right() - allowed < a.left();
}

// Whether `right` continues `left` on its row, a character's gap after it.
bool ContinuesLine(const QRect& left, const QRect& right)
{
    if (!OnOneRow(left, right))
        return false;
    const int height = std::min(left.height(), right.height());
    const int gap = right.left() - (left.right() + 1);
    return gap >= -kOverlapAllowed * height && gap <= kCharacterGap * height;
}

// Whether the blocks are pieces of one grid of lines that the program cut apart.
bool AreOneGrid(const CBlock& left, const CBlock& right)
{
    int shared = 0;
    for (const COcrLine& a : left.lines) {
        shared += std::any_of(right.lines.cbegin(), right.lines.cend(),
                              [&a](const COcrLine& b) { return ContinuesLine(a.box, b.box); });
    }
    const qsizetype shorter = std::min(left.lines.size(), right.lines.size());
    return shared >= std::min<qsizetype>(kSharedRowsMinimum, shorter) &&
           shared >= kSharedRowsShare * double(shorter);
}

int MedianHeight(const QList<COcrLine>& lines)
{
    QList<int> heights;
    for (const COcrLine& line : lines)
        heights.append(line.box.height());
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// The gutters across a block: runs of columns of pixels that words of at most a few of its
// lines cover, wide enough, with words on either side.
QList<CGutter> GuttersOf(const CBlock& block)
{
    if (block.lines.size() < kColumnLinesMinimum)
        return {};
    const int left = block.box.left();
    QList<int> covered(block.box.width(), 0);
    for (const COcrLine& line : block.lines) {
        for (const COcrWord& word : line.words) {
            for (int x = std::max(word.box.left(), left); x <= std::min(word.box.right(), block.box.right());
                 ++x)
                ++covered[x - left];
        }
    }
    const double crossing = std::max(1.0, kCrossingShare * double(block.lines.size()));
    const int width = int(kGutterWidth * MedianHeight(block.lines));
    QList<CGutter> gutters;
    int start = -1;
    for (int x = 0; x < covered.size(); ++x) {
        const bool free = covered[x] <= crossing;
        if (free && start < 0)
            start = x;
        if (!free && start >= 0) {
            // Words stand on both sides: the run began after the block's first word.
            if (start > 0 && x - start >= width)
                gutters.append(CGutter{left + start, left + x - 1});
            start = -1;
        }
    }
    return gutters;
}

bool Crosses(const COcrLine& line, const QList<CGutter>& gutters)
{
    return std::any_of(line.words.cbegin(), line.words.cend(), [&gutters](const COcrWord& word) {
        return std::any_of(gutters.cbegin(), gutters.cend(), [&word](const CGutter& gutter) {
            return word.box.left() <= gutter.right && word.box.right() >= gutter.left;
        });
    });
}

qsizetype ColumnOf(const COcrWord& word, const QList<CGutter>& gutters)
{
    return std::count_if(gutters.cbegin(), gutters.cend(),
                         [&word](const CGutter& gutter) { return word.box.left() > gutter.right; });
}

// Whether the block's lines, cut at the gutters, stand in columns of text (and not in the
// cells of a table): a gutter between columns of text is narrow beside them, the space
// between the cells of a table as wide as the cells or wider.
bool AreTextColumns(const CBlock& block, const QList<CGutter>& gutters)
{
    QList<QRect> extents(gutters.size() + 1);
    for (const COcrLine& line : block.lines) {
        if (Crosses(line, gutters))
            continue;
        for (const COcrWord& word : line.words)
            extents[ColumnOf(word, gutters)] |= word.box;
    }
    for (qsizetype g = 0; g < gutters.size(); ++g) {
        const int width = gutters[g].right - gutters[g].left + 1;
        if (width > kGutterShare * std::min(extents[g].width(), extents[g + 1].width()))
            return false;
    }
    return true;
}

// A block the program made of several columns, in blocks of one column each: the lines
// between two lines that cross the gutters (headings), column by column, and each crossing
// line a block of its own.
void AppendSplitAtGutters(const CBlock& block, int& nextNumber, QList<CBlock>& blocks)
{
    const QList<CGutter> gutters = GuttersOf(block);
    if (gutters.isEmpty() || !AreTextColumns(block, gutters)) {
        blocks.append(block);
        return;
    }
    QList<CBlock> columns;
    const auto close = [&] {
        for (CBlock& column : columns) {
            if (!column.lines.isEmpty())
                blocks.append(column);
        }
        columns = QList<CBlock>(gutters.size() + 1);
        for (CBlock& column : columns)
            column.lines.clear();
    };
    close();
    for (const COcrLine& line : block.lines) {
        if (Crosses(line, gutters)) {
            close();
            COcrLine whole = line;
            whole.block = nextNumber++;
            blocks.append(CBlock{line.box, {whole}});
            continue;
        }
        QList<COcrLine> parts(gutters.size() + 1);
        for (const COcrWord& word : line.words) {
            COcrLine& part = parts[ColumnOf(word, gutters)];
            part.box = part.box.united(word.box);
            part.words.append(word);
        }
        for (qsizetype c = 0; c < parts.size(); ++c) {
            if (parts[c].words.isEmpty())
                continue;
            if (columns[c].lines.isEmpty())
                columns[c].box = QRect();
            parts[c].block = columns[c].lines.isEmpty() ? nextNumber++ : columns[c].lines.constFirst().block;
            columns[c].box = columns[c].box.united(parts[c].box);
            columns[c].lines.append(parts[c]);
        }
    }
    close();
}

class CUnion {
public:
    explicit CUnion(qsizetype size) : m_parent(size) { std::iota(m_parent.begin(), m_parent.end(), 0); }
    qsizetype Root(qsizetype i)
    {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    void Join(qsizetype a, qsizetype b) { m_parent[Root(a)] = Root(b); }

private:
    QList<qsizetype> m_parent;
};

}  // namespace

double VerticalOverlap(const QRect& a, const QRect& b)
{
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
}

bool OnOneRow(const QRect& a, const QRect& b)
{
    const int lower = std::min(a.height(), b.height());
    const int higher = std::max(a.height(), b.height());
    return higher <= kHeightRatio * lower && VerticalOverlap(a, b) >= kSameRowOverlap * lower;
}

QList<CBlock> BlocksOf(const QList<COcrLine>& lines)
{
    QList<CBlock> blocks;
    QHash<int, qsizetype> index;
    for (const COcrLine& line : lines) {
        auto found = index.find(line.block);
        if (found == index.end())
            found = index.insert(line.block, (blocks.append(CBlock{}), blocks.size() - 1));
        CBlock& block = blocks[*found];
        block.box = block.box.united(line.box);
        block.lines.append(line);
    }
    return blocks;
}

// The lines of blocks joined into one: the lines of each row one line, its pieces left to
// right, each piece's words in the program's order (which is the reading order also where
// the page is turned and the words do not go left to right); rows top to bottom.
CBlock JoinedRows(QList<COcrLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const COcrLine& a, const COcrLine& b) { return a.box.top() < b.box.top(); });
    QList<QList<COcrLine>> rows;
    QList<QRect> rowBoxes;
    for (const COcrLine& line : lines) {
        qsizetype row = 0;
        while (row < rows.size() &&
               !(OnOneRow(rowBoxes[row], line.box) && SideBySide(rowBoxes[row], line.box)))
            ++row;
        if (row == rows.size()) {
            rows.append(QList<COcrLine>{});
            rowBoxes.append(QRect());
        }
        rows[row].append(line);
        rowBoxes[row] |= line.box;
    }
    CBlock joined;
    for (QList<COcrLine>& pieces : rows) {
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const COcrLine& a, const COcrLine& b) { return a.box.left() < b.box.left(); });
        COcrLine row = pieces.takeFirst();
        for (const COcrLine& piece : pieces) {
            row.box |= piece.box;
            row.words += piece.words;
        }
        joined.box |= row.box;
        joined.lines.append(row);
    }
    return joined;
}

QList<CBlock> GridsJoined(const QList<CBlock>& blocks)
{
    CUnion grids(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        for (qsizetype j = 0; j < blocks.size(); ++j) {
            if (i != j && AreOneGrid(blocks[i], blocks[j]))
                grids.Join(i, j);
        }
    }
    QHash<qsizetype, QList<COcrLine>> members;
    QList<qsizetype> roots;  // in the order of each grid's first block
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const qsizetype root = grids.Root(i);
        if (!members.contains(root))
            roots.append(root);
        members[root] += blocks[i].lines;
    }
    QList<CBlock> joined;
    for (const qsizetype root : roots) {
        const int block = members[root].constFirst().block;
        joined.append(JoinedRows(members[root]));
        for (COcrLine& line : joined.last().lines)
            line.block = block;
    }
    return joined;
}

QList<CBlock> ColumnsSplit(const QList<CBlock>& blocks)
{
    int nextNumber = 1;
    for (const CBlock& block : blocks) {
        for (const COcrLine& line : block.lines)
            nextNumber = std::max(nextNumber, line.block + 1);
    }
    QList<CBlock> split;
    for (const CBlock& block : blocks)
        AppendSplitAtGutters(block, nextNumber, split);
    return split;
}
