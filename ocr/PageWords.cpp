/*
 * Turns a tab-separated word list into lines of words with their boxes. Each row is parsed and
 * checked by itself, then handed in file order to a collector that remembers the open line, so a
 * word belongs to the line row before it and the order of rows must be kept. One reader feeds a
 * single collector, the other one collector per page number.
 */
#include "ocr/PageWords.h"

#include <QStringList>

namespace {

enum Column {
    kLevel = 0,
    kPage = 1,
    kBlock = 2,
    kLeft = 6,
    kTop = 7,
    kWidth = 8,
    kHeight = 9,
    kText = 11,
    kColumns = 12
};
enum Level { kPageLevel = 1, kLineLevel = 4, kWordLevel = 5 };

struct CRow {
    int level = 0;
    int page = 0;
    int block = 0;
    QRect box;
    QString text;
};

// On false `row` may be half filled, so the caller must drop it.
bool ReadRow(const QByteArray& line, CRow& row)
{
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < kColumns)
        return false;
    bool ok[7] = {};
    row.level = fields[kLevel].toInt(&ok[0]);
    row.page = fields[kPage].toInt(&ok[5]);
    row.block = fields[kBlock].toInt(&ok[6]);
    const int left = fields[kLeft].toInt(&ok[1]);
    const int top = fields[kTop].toInt(&ok[2]);
    const int width = fields[kWidth].toInt(&ok[3]);
    const int height = fields[kHeight].toInt(&ok[4]);
    for (bool fine : ok) {
        if (!fine)
            return false;
    }
    if (width <= 0 || height <= 0)
        return false;
    row.box = QRect(left, top, width, height);
    // A word never holds a tab, but what follows the last column belongs to its text.
    row.text = QString::fromUtf8(fields.mid(kText).join('\t')).trimmed();
    return true;
}

// Lines of one page as its rows come.
class CPageLines {
public:
    void Take(const CRow& row)
    {
        if (row.level == kLineLevel) {
            // A line still without words is overwritten, not kept: of two line rows in succession
            // only the second survives. So only the last line can be empty, and Lines() drops that
            // one.
            if (m_lines.isEmpty() || !m_lines.last().words.isEmpty())
                m_lines.append(COcrLine{});
            m_lines.last().box = row.box;
            m_lines.last().block = row.block;
            m_inLine = true;
        } else if (row.level == kWordLevel && m_inLine && !row.text.isEmpty()) {
            m_lines.last().words.append(COcrWord{row.box, row.text});
        } else if (row.level < kLineLevel) {
            // A page, block or paragraph row closes the line; words that follow are dropped until
            // the next line row.
            m_inLine = false;
        }
    }
    QList<COcrLine> Lines() const
    {
        QList<COcrLine> lines = m_lines;
        if (!lines.isEmpty() && lines.last().words.isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QList<COcrLine> m_lines;
    bool m_inLine = false;
};

template <typename TakeRow>
void ForEachRow(const QByteArray& tsv, TakeRow take)
{
    const QList<QByteArray> rows = tsv.split('\n');
    // Row 0 is the header. The empty piece after a final newline fails the column count.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        CRow row;
        if (ReadRow(rows[i].endsWith('\r') ? rows[i].chopped(1) : rows[i], row))
            take(row);
    }
}

}  // namespace

QList<COcrLine> ReadTsvLines(const QByteArray& tsv)
{
    CPageLines lines;
    ForEachRow(tsv, [&](const CRow& row) { lines.Take(row); });
    return lines.Lines();
}

QMap<int, QList<COcrLine>> ReadTsvPages(const QByteArray& tsv)
{
    QMap<int, CPageLines> pages;
    ForEachRow(tsv, [&](const CRow& row) {
        // Every row carries its page's number; a page is known from its own row on.
        if (row.level == kPageLevel)
            pages[row.page];
        // find() because operator[] would create the page.
        if (const auto page = pages.find(row.page); page != pages.end())
            page->Take(row);
    });
    QMap<int, QList<COcrLine>> lines;
    for (auto page = pages.cbegin(); page != pages.cend(); ++page)
        lines.insert(page.key(), page.value().Lines());
    return lines;
}
