/*
 * Reads the density from fixed offsets in a JPEG's first 18 bytes, decoding no image data, and
 * gives it in dots per inch.
 */
#include "jpeg/JfifDensity.h"

#include <QtEndian>

namespace jpegwriter {

namespace {

constexpr double kCentimetresPerInch = 2.54;

// JFIF's APP0 segment right after the start of image: marker, length, "JFIF\0", version,
// units, horizontal and vertical density.
constexpr int kApp0Marker = 2;
constexpr int kIdentifier = 6;
constexpr int kUnits = 13;
constexpr int kXDensity = 14;
constexpr int kYDensity = 16;
constexpr int kEnd = 18;
enum Units { kPerInch = 1, kPerCentimetre = 2 };

}  // namespace

std::optional<QSizeF> JfifDotsPerInch(const QByteArray& jpeg)
{
    const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
    // The size test comes first so that the fixed-offset reads here and below stay inside the
    // data; the explicit length 5 keeps the identifier's closing zero in the comparison.
    if (jpeg.size() < kEnd || data[kApp0Marker] != 0xFF || data[kApp0Marker + 1] != 0xE0 ||
        jpeg.mid(kIdentifier, 5) != QByteArray("JFIF\0", 5))
        return std::nullopt;
    // High byte first: 0x01 0x2C reads as 300.
    const double x = qFromBigEndian<quint16>(data + kXDensity);
    const double y = qFromBigEndian<quint16>(data + kYDensity);
    if (x <= 0 || y <= 0)
        return std::nullopt;
    switch (data[kUnits]) {
        case kPerInch:
            return QSizeF(x, y);
        case kPerCentimetre:
            // 118 dots per centimetre become 299.72 per inch.
            return QSizeF(x * kCentimetresPerInch, y * kCentimetresPerInch);
        default:
            return std::nullopt;
    }
}

}  // namespace jpegwriter
