#pragma once
// The new pictures that the page commands write beside the picture they act on.

#include <QImage>
#include <QString>

namespace page {

// The name of a new picture made from `picture`: its name with `suffix` before the ending,
// always ending in ".jpg" since the new picture is a JPEG whatever the picture was.
QString NewPictureName(const QString& picture, const QString& suffix);

// Writes `image` as a JPEG of `quality` at `path`, or at the first free "-2", "-3" … of it
// when that name is taken; the name appears only once the whole file is on the disk.
// Returns the path written, or an empty text when nothing was written.
QString WriteNewJpeg(const QString& path, const QImage& image, int quality);

}  // namespace page
