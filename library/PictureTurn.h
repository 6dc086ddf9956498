#pragma once
// Quarter turns of a picture and of its file.
//
// A JPEG is turned on its DCT coefficients where the turn is perfect (no partial MCU on the
// edges that move), so it loses nothing and four turns give back exactly the pixels of
// the original; other JPEGs are decoded, turned and encoded again at the encoder's default
// quality. A BMP stays a BMP under its own name. EXIF orientation is not looked at.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class CPictureReader;

enum class EQuarterTurn { Clockwise, CounterClockwise };

// The image turned; no pixel is interpolated.
QImage TurnedImage(const QImage& image, EQuarterTurn turn);

// The JPEG turned losslessly, or nothing when the turn would not be perfect, the data
// can't be transformed, or source and result would not fit the decode budget each.
std::optional<QByteArray> TurnJpegLosslessly(const CPictureReader& jpeg, EQuarterTurn turn);

// Turns the picture in the file at `path` and writes it back over that file. False, with
// the file as it was, when it is no picture, can't be decoded within the budget, or the
// write fails (write-protected, disk full).
bool TurnPictureFile(const QString& path, EQuarterTurn turn);
