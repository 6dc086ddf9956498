#pragma once
// Quarter turns of a picture and of its file.
//
// A JPEG is turned on its DCT coefficients where the turn is perfect (no partial MCU on the
// edges that move), so it loses nothing and four turns give back exactly the pixels of
// the original; such a JPEG is turned so or not at all. Only JPEGs that no lossless turn
// can keep whole are decoded, turned and encoded again at the encoder's default quality. A BMP stays a BMP under its own name.
//
// A JPEG with an Exif orientation is turned as it is shown: its pixels are turned by the
// orientation and the quarter turn at once and the tag says upright, so every program
// shows the result as this one does.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class CPictureReader;

enum class EQuarterTurn { Clockwise, CounterClockwise };

// The image turned; no pixel is interpolated.
QImage TurnedImage(const QImage& image, EQuarterTurn turn);

// What a turn of a file of `fileBytes` may hold at once, for its source and again for its
// result. A real photo's compressed data grows with its pixels, a header that lies about
// them does not: so the budget grows with the file, from the reader's own budget (which
// any file gets, however small) up to what a 100-megapixel photo needs decoded whole.
qint64 TurnBudgetBytes(qint64 fileBytes);

// The largest budget a turn gets, and the decoded bytes each byte of the file earns.
inline constexpr qint64 kMaxTurnBudgetBytes = qint64(768) << 20;
inline constexpr qint64 kTurnBudgetPerFileByte = 128;

// The picture is a JPEG whose turn on its coefficients is perfect: the edge of MCUs that
// the turn brings to the top or the left holds whole ones.
bool CanTurnLosslessly(const CPictureReader& jpeg, EQuarterTurn turn);

// The JPEG turned losslessly, or nothing when the turn would not be perfect, the data
// can't be transformed, or source and result would not fit the turn's budget each.
std::optional<QByteArray> TurnJpegLosslessly(const CPictureReader& jpeg, EQuarterTurn turn);

// The JPEG's stored pixels turned as its Exif orientation says and its tag then upright, on
// the coefficients: the picture as this program shows it, for a reader that takes a JPEG's
// data as it is stored (a PDF page). Nothing when that transform can't be perfect or the
// data can't be transformed within the turn's budget.
std::optional<QByteArray> UprightJpegLosslessly(const CPictureReader& jpeg);

// Turns the picture in the file at `path` and writes it back over that file. False, with
// the file as it was, when it is no picture, can't be turned losslessly within the turn's
// budget where a lossless turn is perfect, can't be decoded within it otherwise, or the
// write fails (write-protected, disk full, no room for the temporary file).
bool TurnPictureFile(const QString& path, EQuarterTurn turn);
