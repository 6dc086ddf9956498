#pragma once
// Thumbnails of the strip: the whole picture stretched to exactly 45 × 37 pixels, the
// width and the height scaled independently.

#include <QImage>
#include <QSize>
#include <QString>

inline constexpr int kThumbnailWidth = 45;
inline constexpr int kThumbnailHeight = 37;
inline constexpr QSize kThumbnailSize{kThumbnailWidth, kThumbnailHeight};

// Reads the picture at path (its kind told by its content, never by the name's ending)
// and returns its opaque 45 × 37 thumbnail, or a null image when the file is missing,
// incomplete, not a picture, or would need too much memory to decode.
QImage MakeThumbnail(const QString& path);
