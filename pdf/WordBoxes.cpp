/*
 * Passes parsed word lists through InReadingOrder, either as one list or page by page.
 */
#include "pdf/WordBoxes.h"

#include "ocr/ReadingOrder.h"

QList<COcrLine> ParseTsvWordBoxes(const QByteArray& tsv)
{
    return InReadingOrder(ReadTsvLines(tsv));
}

QMap<int, QList<COcrLine>> ParseTsvPages(const QByteArray& tsv)
{
    QMap<int, QList<COcrLine>> pages = ReadTsvPages(tsv);
    // The reference makes each reordered list replace the map's own, under an unchanged key.
    for (QList<COcrLine>& lines : pages)
        lines = InReadingOrder(lines);
    return pages;
}
