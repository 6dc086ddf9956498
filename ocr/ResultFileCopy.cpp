#include "ocr/ResultFileCopy.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

}  // namespace

bool CopyResultFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunkBytes);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return false;  // the unfinished copy is dropped with `target`
        if (target.write(chunk) != chunk.size())
            return false;
    }
    return target.commit();
}
