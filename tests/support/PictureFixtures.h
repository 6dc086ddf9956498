#pragma once
// Pictures for the tests, made with Qt's real encoders, and the few hand-made defects that
// real encoders never produce (cut files, lying headers).

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <ctime>

// A picture of 3 × 3 cells, each of its own colour: a thumbnail that kept the aspect ratio,
// cropped, or lost an edge shows the wrong colour in at least one cell.
inline constexpr int kGridCells = 3;
QColor GridColour(int column, int row);
QImage ColourGrid(QSize size);

// True when every cell centre of the image shows its cell's colour.
bool ShowsWholeColourGrid(const QImage& image, QString* mismatch);

QByteArray EncodeJpeg(const QImage& image, bool progressive = false);
QByteArray EncodeBmp(const QImage& image);

// A JPEG of fine noise, so that most of its bytes are compressed data.
QByteArray NoisyJpeg(QSize size);

// The JPEG with the picture size in its frame header replaced; the data stays that of the
// small original picture.
QByteArray WithClaimedJpegSize(QByteArray jpeg, int width, int height);

// The JPEG with a complete smaller JPEG carried in an application segment right after its
// start, as cameras store a preview.
QByteArray WithEmbeddedPreview(const QByteArray& jpeg, const QByteArray& preview);

// The JPEG with an Exif segment right after its start that gives the orientation (1 to 8;
// 6: to be shown turned a quarter clockwise, as a phone's portrait photo), in little- or
// big-endian TIFF data as phones write either.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = false);

// The BMP with one little-endian field of its headers overwritten.
QByteArray WithBmpField(QByteArray bmp, int offset, int byteCount, quint32 value);

bool WriteFile(const QString& path, const QByteArray& bytes);
// The file's bytes; empty when it can't be read.
QByteArray ReadFileBytes(const QString& path);

// The file's modification time, and putting it back as a copy that keeps times does: a
// rewrite the time doesn't tell.
timespec ModifiedTime(const QString& path);
bool SetModifiedTime(const QString& path, const timespec& modified);
