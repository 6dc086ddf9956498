#include "ocr/OrderedResult.h"

#include "ocr/ReadingOrder.h"

#include <QFile>
#include <QSaveFile>

EOrderedResult PutResultInReadingOrder(const COcrRun& run)
{
    QFile wordList(run.programWordListPath);
    if (!wordList.open(QIODevice::ReadOnly))
        return EOrderedResult::AsWritten;
    const QString text = PageTextOfWordList(wordList.readAll());
    // The folder is the run's own; the file is replaced whole or left as the program wrote it.
    QSaveFile result(run.programResultPath);
    const QByteArray bytes = text.toUtf8();
    if (!result.open(QIODevice::WriteOnly) || result.write(bytes) != bytes.size() || !result.commit())
        return EOrderedResult::NotWritten;
    return EOrderedResult::Ordered;
}
