#include "library/Thumbnail.h"

#include "library/PictureReader.h"

QImage MakeThumbnail(const QString& path)
{
    const QImage picture = CPictureReader(path).Read(kThumbnailSize);
    if (picture.isNull())
        return {};
    // The strip's image list has no mask: a picture's transparency does not show through.
    return picture.scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}
