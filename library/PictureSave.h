#pragma once
// Writing a picture over its file, whole or not at all (see ReplaceFileContent).

#include <QByteArray>
#include <QImage>
#include <QString>

// The index of `mimeType` among the types Qt's image writers support, or -1; `format`
// gets the name of the writer's format.
int FindEncoder(const QByteArray& mimeType, QByteArray* format);

// Writes `image` to `path` with the JPEG encoder at its default quality. False, with the
// file as it was, when there is no encoder, no image, or the write fails.
bool SaveAsJpeg(const QString& path, const QImage& image);

// The same as a BMP file.
bool SaveAsBmp(const QString& path, const QImage& image);
