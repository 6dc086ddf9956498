#include "ocr/ResultFileCopy.h"

#include "library/PictureFile.h"

#include <QFile>

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

}  // namespace

bool CopyResultFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // Through a temporary file renamed over the target, and only once every byte has
    // reached the disk, so a failed copy leaves an existing file as it was.
    return ReplaceFileContent(to, [&source](QIODevice& target) {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(kChunkBytes);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
                return false;
            if (target.write(chunk) != chunk.size())
                return false;
        }
        return true;
    });
}
