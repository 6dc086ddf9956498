/*
 * Finds the Exif orientation in a JPEG's bytes, reads or rewrites it there, and does the
 * arithmetic of the eight quarter turns and mirrors. FindOrientation walks the segments and hands
 * the Exif one to OrientationIn, which answers with a place in the file instead of a value, so
 * that reading and rewriting share one search. Composing transforms and telling whether they swap
 * the sides both rest on kMatrices, while the pixels are turned by QImage calls that must agree
 * with that table.
 */
#include "library/PictureOrientation.h"

#include <QTransform>
#include <QtEndian>

#include <array>

namespace {

// Markers before the first scan: the Exif data lives in APP1, always before it.
constexpr uchar kMarker = 0xFF;
constexpr uchar kApp1 = 0xE1;
constexpr uchar kStartOfScan = 0xDA;
constexpr uchar kEndOfImage = 0xD9;
constexpr int kMarkerBytes = 2;
constexpr int kLengthBytes = 2;
// The length is given because the bytes hold zeros: built from the text alone, the array would end
// before the first one.
const QByteArray kExifIdentifier("Exif\0\0", 6);
const QByteArray kLittleEndian("II*\0", 4);
const QByteArray kBigEndian("MM\0*", 4);
constexpr int kTiffHeaderBytes = 8;
constexpr int kIfdEntryBytes = 12;
constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;
// Within an entry the tag lies at 0, the type at 2, a count at 4 and the value at 8.
constexpr int kEntryValue = 8;
constexpr quint16 kUpright = 1;
constexpr quint16 kLastOrientation = 8;
constexpr qreal kQuarterTurnDegrees = 90;

// The Exif orientation's value in the file: where its two bytes lie and in which order.
struct SOrientationField {
    // Counted from the start of the JPEG, not of its TIFF data, so it applies to the whole array.
    qsizetype offset = 0;
    bool bigEndian = false;
};

quint16 Read16(const uchar* data, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint16>(data) : qFromLittleEndian<quint16>(data);
}

quint32 Read32(const uchar* data, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint32>(data) : qFromLittleEndian<quint32>(data);
}

// The orientation entry of the first image's directory in one Exif segment's TIFF data.
std::optional<SOrientationField> OrientationIn(const uchar* tiff, qsizetype size, qsizetype tiffOffset)
{
    // A segment that ends inside its identifier arrives with a negative size, which is refused
    // here too.
    if (size < kTiffHeaderBytes)
        return std::nullopt;
    const QByteArray order(reinterpret_cast<const char*>(tiff), 4);
    if (order != kLittleEndian && order != kBigEndian)
        return std::nullopt;
    const bool big = order == kBigEndian;
    const quint32 directory = Read32(tiff + 4, big);
    // Two bytes must remain for the entry count: of 100 bytes, a directory at 98 passes and one at
    // 99 does not. The size is at least 8 by now, so the subtraction can't wrap.
    if (directory > quint32(size - 2))
        return std::nullopt;
    const quint16 entries = Read16(tiff + directory, big);
    for (quint32 i = 0; i < entries; ++i) {
        const qsizetype entry = qsizetype(directory) + 2 + qsizetype(i) * kIfdEntryBytes;
        // The count comes from the file and may promise more entries than the segment holds.
        if (entry + kIfdEntryBytes > size)
            return std::nullopt;
        // A short fills the first two bytes of the value field in either byte order. With the
        // directory at 8, the first entry lies at 10 and its value at 18; if the TIFF data starts
        // at byte 12 of the file, the offset is 30.
        if (Read16(tiff + entry, big) == kOrientationTag && Read16(tiff + entry + 2, big) == kShortType)
            return SOrientationField{tiffOffset + entry + kEntryValue, big};
    }
    return std::nullopt;
}

std::optional<SOrientationField> FindOrientation(const QByteArray& jpeg)
{
    const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
    qsizetype at = kMarkerBytes;  // past the start of image
    while (at + kMarkerBytes + kLengthBytes <= jpeg.size() && data[at] == kMarker) {
        const uchar marker = data[at + 1];
        if (marker == kStartOfScan || marker == kEndOfImage)
            break;
        const qsizetype length = qFromBigEndian<quint16>(data + at + kMarkerBytes);
        const qsizetype body = at + kMarkerBytes + kLengthBytes;
        const qsizetype end = at + kMarkerBytes + length;
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // ends at 20. This check keeps all later reads inside the array.
        if (length < kLengthBytes || end > jpeg.size())
            break;
        // An APP1 segment holding something else is passed over. The first Exif one settles the
        // answer, even when it has no orientation.
        if (marker == kApp1 && jpeg.mid(body, kExifIdentifier.size()) == kExifIdentifier) {
            const qsizetype tiff = body + kExifIdentifier.size();
            return OrientationIn(data + tiff, end - tiff, tiff);
        }
        at = end;
    }
    return std::nullopt;
}

// Each transform as the matrix it applies to a pixel's place (x to the right, y down).
using Matrix = std::array<int, 4>;  // x' = m0 x + m1 y, y' = m2 x + m3 y
// Indexed by the value of EPictureTransform, and Then turns an index back into one, so the rows
// must keep the enum's order.
constexpr std::array<Matrix, 8> kMatrices{{
    {1, 0, 0, 1},    // None
    {-1, 0, 0, 1},   // MirrorLeftRight
    {1, 0, 0, -1},   // MirrorTopBottom
    {0, 1, 1, 0},    // Transpose
    {0, -1, -1, 0},  // Transverse
    {0, -1, 1, 0},   // Clockwise
    {-1, 0, 0, -1},  // HalfTurn
    {0, 1, -1, 0},   // CounterClockwise
}};

// Exif orientations 1 to 8, as the transform that shows each upright.
constexpr std::array<EPictureTransform, 8> kExifTransforms{
    EPictureTransform::None,       EPictureTransform::MirrorLeftRight,
    EPictureTransform::HalfTurn,   EPictureTransform::MirrorTopBottom,
    EPictureTransform::Transpose,  EPictureTransform::Clockwise,
    EPictureTransform::Transverse, EPictureTransform::CounterClockwise,
};

Matrix MatrixOf(EPictureTransform transform)
{
    return kMatrices[size_t(transform)];
}

QImage Turned(const QImage& image, qreal degrees)
{
    return image.transformed(QTransform().rotate(degrees));
}

}  // namespace

EPictureTransform ExifOrientationTransform(const QByteArray& jpeg)
{
    const std::optional<SOrientationField> field = FindOrientation(jpeg);
    if (!field)
        return EPictureTransform::None;
    const quint16 value =
        Read16(reinterpret_cast<const uchar*>(jpeg.constData()) + field->offset, field->bigEndian);
    if (value < kUpright || value > kLastOrientation)
        return EPictureTransform::None;
    // Orientation 6 takes index 5, Clockwise.
    return kExifTransforms[value - kUpright];
}

QByteArray WithUprightExifOrientation(QByteArray jpeg)
{
    const std::optional<SOrientationField> field = FindOrientation(jpeg);
    if (!field)
        return jpeg;
    // The parameter is this function's own copy, and data() detaches it from bytes shared with the
    // caller. The field is an offset, so it still holds after that.
    auto* value = reinterpret_cast<uchar*>(jpeg.data()) + field->offset;
    if (field->bigEndian)
        qToBigEndian(kUpright, value);
    else
        qToLittleEndian(kUpright, value);
    return jpeg;
}

EPictureTransform Then(EPictureTransform first, EPictureTransform second)
{
    // The later transform stands on the left of the product. Clockwise {0, -1, 1, 0} and then
    // MirrorLeftRight {-1, 0, 0, 1} give {0, 1, 1, 0}, which is Transpose.
    const Matrix a = MatrixOf(second);
    const Matrix b = MatrixOf(first);
    const Matrix product{a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                         a[2] * b[1] + a[3] * b[3]};
    for (size_t i = 0; i < kMatrices.size(); ++i) {
        if (kMatrices[i] == product)
            return EPictureTransform(i);
    }
    return EPictureTransform::None;  // unreachable: the eight form a group
}

bool SwapsAxes(EPictureTransform transform)
{
    // With m0 zero, the new x comes from the old y alone.
    return MatrixOf(transform)[0] == 0;
}

QSize TransformedSize(QSize size, EPictureTransform transform)
{
    return SwapsAxes(transform) ? size.transposed() : size;
}

QImage TransformedImage(const QImage& image, EPictureTransform transform)
{
    switch (transform) {
        case EPictureTransform::None:
            return image;
        case EPictureTransform::MirrorLeftRight:
            return image.mirrored(true, false);
        case EPictureTransform::MirrorTopBottom:
            return image.mirrored(false, true);
        case EPictureTransform::HalfTurn:
            return image.mirrored(true, true);
        case EPictureTransform::Clockwise:
            return Turned(image, kQuarterTurnDegrees);
        case EPictureTransform::CounterClockwise:
            return Turned(image, -kQuarterTurnDegrees);
        case EPictureTransform::Transpose:
            // A diagonal flip is a quarter turn followed by a mirror: the top right pixel goes to
            // the bottom right, then to the bottom left.
            return Turned(image, kQuarterTurnDegrees).mirrored(true, false);
        case EPictureTransform::Transverse:
            return Turned(image, kQuarterTurnDegrees).mirrored(false, true);
    }
    return image;
}

bool IsPerfectOnCoefficients(EPictureTransform transform, QSize size, QSize mcu)
{
    // Also keeps the remainders below from dividing by zero.
    if (mcu.isEmpty())
        return false;
    const bool wholeColumns = size.width() % mcu.width() == 0;
    const bool wholeRows = size.height() % mcu.height() == 0;
    switch (transform) {
        case EPictureTransform::None:
        case EPictureTransform::Transpose:
            // Transpose keeps the top left corner in place, so a partial column at the right
            // becomes a partial row at the bottom, where one is allowed.
            return true;
        // The right column of MCUs comes to the left or the top.
        case EPictureTransform::MirrorLeftRight:
        case EPictureTransform::CounterClockwise:
            return wholeColumns;
        // The bottom row comes to the top or the left.
        case EPictureTransform::MirrorTopBottom:
        case EPictureTransform::Clockwise:
            return wholeRows;
        case EPictureTransform::Transverse:
        case EPictureTransform::HalfTurn:
            return wholeColumns && wholeRows;
    }
    return false;
}
