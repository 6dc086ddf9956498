/*
 * Settles what one picture contributes to a page: the stream bytes with the facts describing them,
 * and the page's extent in points. The description comes from the very bytes handed over, or from
 * the decoded picture they are copied from, so the two agree on size and components. The density
 * is worked out separately from the file's own header, so a JPEG stored turned has to be allowed
 * for in both places.
 */
#include "pdf/PageImage.h"

#include "jpeg/JfifDensity.h"
#include "library/PictureReader.h"
#include "library/PictureTurn.h"
#include "ocr/RecognitionImage.h"

#include <QImage>
#include <QtEndian>

#include <turbojpeg.h>

#include <memory>

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMetresPerInch = 0.0254;

// BITMAPINFOHEADER's pixels per metre, after the 14-byte file header.
constexpr int kBmpXPixelsPerMetre = 38;
constexpr int kBmpYPixelsPerMetre = 42;
// One past the last byte read: the vertical density's four bytes start at 42.
constexpr int kBmpEnd = 46;

bool IsReal(double dotsPerInch)
{
    return dotsPerInch >= kMinimumRealDotsPerInch && dotsPerInch <= kMaximumRealDotsPerInch;
}

// One bad side discards both: 300 by 0 gives nothing, not half a density.
std::optional<QSizeF> RealPair(double x, double y)
{
    if (IsReal(x) && IsReal(y))
        return QSizeF(x, y);
    return std::nullopt;
}

std::optional<QSizeF> JfifDensity(const QByteArray& bytes)
{
    const std::optional<QSizeF> stored = jpegwriter::JfifDotsPerInch(bytes);
    return stored ? RealPair(stored->width(), stored->height()) : std::nullopt;
}

std::optional<QSizeF> BmpDensity(const QByteArray& bytes)
{
    if (bytes.size() < kBmpEnd)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // 11811 pixels per metre come to about 300 dots per inch. An unset 0 or a negative value falls
    // below the real range and so gives nothing.
    return RealPair(qFromLittleEndian<qint32>(data + kBmpXPixelsPerMetre) * kMetresPerInch,
                    qFromLittleEndian<qint32>(data + kBmpYPixelsPerMetre) * kMetresPerInch);
}

// The handle is an untyped pointer, which unique_ptr can't free by itself; it skips this call for
// a null one.
struct CTurboJpegFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// Parses the header only, without decoding pixels, so the size is the stored one, before any Exif
// turn.
std::optional<CPageImage> DctImage(const QByteArray& bytes)
{
    const std::unique_ptr<void, CTurboJpegFree> decoder(tjInitDecompress());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (!decoder || tjDecompressHeader3(decoder.get(), reinterpret_cast<const uchar*>(bytes.constData()),
                                        static_cast<unsigned long>(bytes.size()), &width, &height,
                                        &subsampling, &colourSpace) != 0)
        return std::nullopt;
    CPageImage image;
    image.encoding = CPageImage::EEncoding::Dct;
    image.size = QSize(width, height);
    // YCCK is a recoding of the same four inks.
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    image.components = colourSpace == TJCS_GRAY ? 1 : cmyk ? 4 : 3;
    image.invertedCmyk = cmyk;
    return image;
}

std::optional<CPageImage> SampleImage(const CPictureReader& reader, QByteArray& samples)
{
    QImage picture = reader.Read();
    if (picture.isNull())
        return std::nullopt;
    CPageImage image;
    image.size = picture.size();
    const bool grey = picture.isGrayscale();
    image.components = grey ? 1 : 3;
    picture = picture.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // QImage pads its rows to four bytes: 5 RGB pixels take 15 bytes in a row of 16, and only the
    // 15 are copied.
    const qsizetype rowBytes = qsizetype(image.size.width()) * image.components;
    samples.reserve(rowBytes * image.size.height());
    for (int y = 0; y < picture.height(); ++y)
        samples.append(reinterpret_cast<const char*>(picture.constScanLine(y)), rowBytes);
    return image;
}

}  // namespace

std::optional<CPageImage> PageImageOf(const CPictureReader& reader, QByteArray& data)
{
    data.clear();
    // The recognition program decodes the picture whole: what recognition refuses to
    // decode, the export doesn't hand it either.
    if (!reader.IsPicture() || RecognitionDecodeBytes(reader) > kDecodeBudgetBytes)
        return std::nullopt;
    // If the header can't be parsed, `data` stays filled though nothing is returned, so callers
    // must go by the result.
    if (reader.Format() == EPictureFormat::Jpeg && reader.Orientation() == EPictureTransform::None) {
        data = reader.Bytes();
        return DctImage(data);
    }
    // A JPEG to be shown turned (a phone's Exif orientation) goes in upright, since a PDF
    // viewer draws the embedded data as it is stored: turned on its coefficients where that
    // is perfect, else decoded.
    if (reader.Format() == EPictureFormat::Jpeg) {
        if (std::optional<QByteArray> upright = UprightJpegLosslessly(reader)) {
            data = std::move(*upright);
            return DctImage(data);
        }
    }
    return SampleImage(reader, data);
}

std::optional<QSizeF> RealDotsPerInch(const CPictureReader& reader)
{
    switch (reader.Format()) {
        case EPictureFormat::Jpeg: {
            const std::optional<QSizeF> stored = JfifDensity(reader.Bytes());
            // The header's density follows the stored axes: 300 by 200 on a picture shown a
            // quarter turned becomes 200 by 300.
            return stored && SwapsAxes(reader.Orientation()) ? stored->transposed() : stored;
        }
        case EPictureFormat::Bmp:
            return BmpDensity(reader.Bytes());
        default:
            return std::nullopt;
    }
}

QSizeF PageSizeInPoints(const CPictureReader& reader)
{
    // At the fixed 200, 1654 pixels across make 595.44 points. A real density is at least the
    // minimum, so the divisor is never zero.
    const QSizeF dotsPerInch = RealDotsPerInch(reader).value_or(QSizeF(kFixedDotsPerInch, kFixedDotsPerInch));
    return QSizeF(reader.Size().width() * kPointsPerInch / dotsPerInch.width(),
                  reader.Size().height() * kPointsPerInch / dotsPerInch.height());
}
