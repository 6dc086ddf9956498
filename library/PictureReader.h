#pragma once
// The one reader of picture files, for the thumbnail, the preview and the turn alike, so
// that every rule about what may be read is applied in one place:
//
// - only regular files up to kMaxPictureFileBytes, opened without blocking, read once;
// - the kind is told by the content, never by the name's ending;
// - a JPEG or BMP that ends before its data does (a still not written to its end) is no
//   picture;
// - a JPEG with more than kMaxJpegScans scans is no picture: each scan is decoded over
//   the whole picture, so a few kilobytes repeating one scan would hold the caller for
//   seconds;
// - a picture whose decoding would hold more than kDecodeBudgetBytes at once is refused
//   before any of it is decoded;
// - a JPEG is read as its Exif orientation says it is shown (a phone's portrait photo,
//   stored sideways, reads upright), so every reader gets the picture as the user sees it.
//
// Nothing here changes a process-wide setting: readers may run on several threads at once.

#include "library/PictureOrientation.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A 50-megapixel progressive photo (4:2:0: 144 MiB of coefficients) still opens, and a
// 50-megapixel picture decodes whole at four bytes a pixel (192 MiB); a header claiming
// 11648 × 8736 progressive pixels (291 MiB of coefficients) or 60000 × 60000 baseline
// ones (215 MiB even at an eighth of the size) does not.
inline constexpr qint64 kDecodeBudgetBytes = qint64(200) << 20;

// libjpeg's default progression has 10 scans; even scripts that split every band and bit
// stay far below this.
inline constexpr int kMaxJpegScans = 100;

enum class EPictureFormat { None, Jpeg, Bmp, Other };

class CPictureReader {
public:
    explicit CPictureReader(const QString& path);

    // The file holds a complete picture of a kind that can be decoded.
    bool IsPicture() const { return m_format != EPictureFormat::None; }
    EPictureFormat Format() const { return m_format; }
    // The full size as the picture is shown: as the headers tell it, width and height
    // exchanged where the orientation turns it a quarter.
    QSize Size() const { return m_size; }
    // What shows the stored pixels upright (the JPEG's Exif orientation); None otherwise.
    EPictureTransform Orientation() const { return m_orientation; }
    const QByteArray& Bytes() const { return m_bytes; }
    // The DCT coefficients of the whole picture (JPEG only, else 0): what turning the
    // picture on its coefficients holds of the source, and again of the result.
    qint64 CoefficientBytes() const { return m_coefficientBytes; }

    // The whole picture as it is shown, decoded at reduced size where the kind allows it
    // (JPEG, in eighths) but never below `atLeast` in either direction; at full size when
    // `atLeast` is empty. A picture to be turned upright counts its turned copy too.
    // Null when it is no picture or decoding it would need more than `budgetBytes`.
    QImage Read(QSize atLeast = QSize(), qint64 budgetBytes = kDecodeBudgetBytes) const;

private:
    void ExamineJpeg();
    void ExamineBmp();
    void ExamineOther();
    QImage ReadJpeg(QSize atLeast, qint64 budgetBytes) const;
    QImage ReadThroughQt(const QByteArray& format, qint64 budgetBytes) const;

    QByteArray m_bytes;
    EPictureFormat m_format = EPictureFormat::None;
    QSize m_size;
    EPictureTransform m_orientation = EPictureTransform::None;
    qint64 m_coefficientBytes = 0;
};
