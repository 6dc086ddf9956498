/*
 * Works out from a BMP's headers how many bytes the file must have and compares that with how many
 * there are; the pixels themselves are not looked at. ReadPixelData fills a PixelData from either
 * header form and checks the length before it reads a field. IsCompleteBmp relies on that check,
 * then turns the measures into a byte count.
 */
#include "library/BmpCompleteness.h"

#include <QtEndian>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kPixelOffsetField = 10;
constexpr int kCoreHeaderSize = 12;  // the oldest header: 16-bit width and height
constexpr int kInfoHeaderSize = 40;
constexpr int kWidthField = 18;
constexpr int kCoreHeightField = 20;
constexpr int kCoreBitDepthField = 24;
constexpr int kInfoHeightField = 22;
constexpr int kInfoBitDepthField = 28;
constexpr int kCompressionField = 30;
constexpr int kImageSizeField = 34;
constexpr int kRowAlignmentBits = 32;

// Compressions whose rows are stored plainly, each padded to four bytes.
constexpr quint32 kUncompressed = 0;
constexpr quint32 kBitFields = 3;
constexpr quint32 kAlphaBitFields = 6;

template <class T>
T Field(const QByteArray& bytes, int offset)
{
    // No bounds check here: callers first make sure that the whole field lies within the bytes.
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

struct PixelData {
    qint64 width = 0;
    qint64 height = 0;
    qint64 bitDepth = 0;
    quint32 compression = kUncompressed;
    qint64 imageSize = 0;  // as the header states it; 0 is allowed for plain rows
};

bool ReadPixelData(const QByteArray& bytes, PixelData* data)
{
    if (bytes.size() < kFileHeaderSize + 4)
        return false;
    const quint32 headerSize = Field<quint32>(bytes, kFileHeaderSize);
    // This header has no compression or image size field, so both keep their defaults.
    if (headerSize == kCoreHeaderSize && bytes.size() >= kFileHeaderSize + kCoreHeaderSize) {
        data->width = Field<quint16>(bytes, kWidthField);
        data->height = Field<quint16>(bytes, kCoreHeightField);
        data->bitDepth = Field<quint16>(bytes, kCoreBitDepthField);
        return true;
    }
    if (headerSize < kInfoHeaderSize || bytes.size() < kFileHeaderSize + kInfoHeaderSize)
        return false;
    data->width = Field<qint32>(bytes, kWidthField);
    // Widened before qAbs, as the absolute value of -2147483648 doesn't fit 32 bits.
    data->height = qAbs(qint64(Field<qint32>(bytes, kInfoHeightField)));  // negative: top-down
    data->bitDepth = Field<quint16>(bytes, kInfoBitDepthField);
    data->compression = Field<quint32>(bytes, kCompressionField);
    data->imageSize = Field<quint32>(bytes, kImageSizeField);
    return true;
}

}  // namespace

bool IsCompleteBmp(const QByteArray& bytes)
{
    PixelData data;
    if (!ReadPixelData(bytes, &data) || data.width <= 0)
        return false;
    const bool plainRows = data.compression == kUncompressed || data.compression == kBitFields ||
                           data.compression == kAlphaBitFields;
    // Bits are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, 12 bytes.
    const qint64 rowBytes = (data.width * data.bitDepth + kRowAlignmentBits - 1) / kRowAlignmentBits * 4;
    if (plainRows && rowBytes > bytes.size())
        return false;  // and rowBytes × height can't overflow below
    const qint64 pixelBytes = plainRows ? rowBytes * data.height : data.imageSize;
    // The sum is taken in 64 bits, so a large offset can't wrap round.
    return Field<quint32>(bytes, kPixelOffsetField) + pixelBytes <= bytes.size();
}
