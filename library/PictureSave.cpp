/*
 * Encodes an image as JPEG or BMP through Qt and replaces the target file with the result. Both
 * save functions share one helper, which looks up the encoder by MIME type.
 */
#include "library/PictureSave.h"

#include "library/PictureFile.h"

#include <QImageWriter>

namespace {

const QByteArray kJpegMimeType("image/jpeg");
const QByteArray kBmpMimeType("image/bmp");

// No quality is set: the encoder's default is what a rewritten picture gets.
bool SaveWithEncoder(const QString& path, const QImage& image, const QByteArray& mimeType)
{
    QByteArray format;
    // Answers before ReplaceFileContent is called, so the target isn't touched.
    if (FindEncoder(mimeType, &format) < 0 || image.isNull())
        return false;
    return ReplaceFileContent(path, [&](QIODevice& file) {
        QImageWriter writer(&file, format);
        // A false answer here makes ReplaceFileContent keep the old file.
        return writer.write(image);
    });
}

}  // namespace

int FindEncoder(const QByteArray& mimeType, QByteArray* format)
{
    const int index = int(QImageWriter::supportedMimeTypes().indexOf(mimeType));
    // `format` stays as it was when the type isn't found.
    if (index >= 0)
        *format = QImageWriter::imageFormatsForMimeType(mimeType).value(0);
    return index;
}

bool SaveAsJpeg(const QString& path, const QImage& image)
{
    return SaveWithEncoder(path, image, kJpegMimeType);
}

bool SaveAsBmp(const QString& path, const QImage& image)
{
    return SaveWithEncoder(path, image, kBmpMimeType);
}
