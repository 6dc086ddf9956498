/*
 * Builds the path of a derived JPEG in the source picture's own folder and encodes an image into
 * it through WriteNewFile.
 */
#include "page/NewPicture.h"

#include "library/NewFile.h"
#include "library/PictureSave.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

namespace page {

namespace {

const QString kJpegEnding = QStringLiteral(".jpg");
const QByteArray kJpegMimeType("image/jpeg");

}  // namespace

QString NewPictureName(const QString& picture, const QString& suffix)
{
    const QFileInfo info(picture);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last ending goes: "a.b.png" with "-x" gives "a.b-x.jpg". A dot at index 0 starts no
    // ending, so ".scan" gives ".scan-x.jpg".
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(stem + suffix + kJpegEnding);
}

QString WriteNewJpeg(const QString& path, const QImage& image, int quality)
{
    QByteArray format;
    if (image.isNull() || FindEncoder(kJpegMimeType, &format) < 0)
        return {};
    return WriteNewFile(path, [&](QIODevice& file) {
        QImageWriter writer(&file, format);
        writer.setQuality(quality);
        return writer.write(image);
    });
}

}  // namespace page
