#include "pdf/WordBoxes.h"

#include <QStringList>

namespace {

enum Column { kLevel = 0, kLeft = 6, kTop = 7, kWidth = 8, kHeight = 9, kText = 11, kColumns = 12 };
enum Level { kLineLevel = 4, kWordLevel = 5 };

struct CRow {
    int level = 0;
    QRect box;
    QString text;
};

bool ReadRow(const QByteArray& line, CRow& row)
{
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < kColumns)
        return false;
    bool ok[5] = {};
    row.level = fields[kLevel].toInt(&ok[0]);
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

}  // namespace

QList<COcrLine> ParseTsvWordBoxes(const QByteArray& tsv)
{
    QList<COcrLine> lines;
    bool inLine = false;
    const QList<QByteArray> rows = tsv.split('\n');
    for (qsizetype i = 1; i < rows.size(); ++i) {
        CRow row;
        if (!ReadRow(rows[i].endsWith('\r') ? rows[i].chopped(1) : rows[i], row))
            continue;
        if (row.level == kLineLevel) {
            if (lines.isEmpty() || !lines.last().words.isEmpty())
                lines.append(COcrLine{});
            lines.last().box = row.box;
            inLine = true;
        } else if (row.level == kWordLevel && inLine && !row.text.isEmpty()) {
            lines.last().words.append(COcrWord{row.box, row.text});
        } else if (row.level < kLineLevel) {
            inLine = false;
        }
    }
    if (!lines.isEmpty() && lines.last().words.isEmpty())
        lines.removeLast();
    return lines;
}
