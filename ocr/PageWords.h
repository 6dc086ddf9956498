#pragma once
// The words the recognition program found on a page, line by line, with the box each one
// covers in the picture's pixels and the block of the program's page analysis each line
// lies in: what the reading order is judged from and the text layer is laid out from.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

struct COcrWord {
    QRect box;
    QString text;
};

struct COcrLine {
    QRect box;
    QList<COcrWord> words;
    int block = 0;  // the program's block number, unique within the page
};

// The lines of the program's tab-separated word list (its "tsv" output): a header row, then
// one row per page, block, paragraph, line and word, each with its level, numbers, box,
// confidence and text. Words are kept in the order given, under the line before them; lines
// without a word with text are left out. Rows that can't be read are skipped. Rows of every
// page are read as one page.
QList<COcrLine> ReadTsvLines(const QByteArray& tsv);

// The same for a word list of several pages, as the program writes for a list of pictures:
// the lines of each page under its page number (1 for the list's first picture). A page the
// program reported appears, even without a line; one it never reached does not.
QMap<int, QList<COcrLine>> ReadTsvPages(const QByteArray& tsv);
