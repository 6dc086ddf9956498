/*
 * Loads a picture file once, tells its kind from its first bytes, and decodes it on request within
 * a memory budget. The constructor picks one Examine method, which sets the format and the size
 * only when its checks pass; a file that fails them keeps the format None, and Read then answers
 * with a null image. Read works from the bytes held in memory, so it doesn't see later changes to
 * the file.
 */
#include "library/PictureReader.h"

#include "library/BmpCompleteness.h"
#include "library/JpegCompleteness.h"
#include "library/JpegDecoder.h"
#include "library/PictureFile.h"

#include <QBuffer>
#include <QImageReader>

namespace {

const QByteArray kJpegStart("\xFF\xD8\xFF", 3);
const QByteArray kBmpStart("BM");
const QByteArray kBmpFormat("bmp");
// Bytes a pixel costs at most once decoded, for kinds that don't say (16-bit RGBA).
constexpr int kWidestPixelBytes = 8;

int PixelBytes(QImage::Format format)
{
    // Rounded up to whole bytes, so one bit a pixel counts as one byte.
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return bits > 0 ? (bits + 7) / 8 : kWidestPixelBytes;
}

bool FitsBudget(QSize size, QImage::Format format, qint64 budgetBytes)
{
    // Widened before multiplying: 60000 × 60000 is already too much for an int.
    return !size.isEmpty() && qint64(size.width()) * size.height() * PixelBytes(format) <= budgetBytes;
}

}  // namespace

CPictureReader::CPictureReader(const QString& path)
{
    std::optional<QByteArray> bytes = ReadPictureFile(path);
    if (!bytes)
        return;
    m_bytes = std::move(*bytes);
    // A known start settles the kind: an incomplete JPEG or BMP is not tried again through
    // ExamineOther.
    if (m_bytes.startsWith(kJpegStart))
        ExamineJpeg();
    else if (m_bytes.startsWith(kBmpStart))
        ExamineBmp();
    else
        ExamineOther();
}

void CPictureReader::ExamineJpeg()
{
    // The global function must be named with its scope, as the method of the same name hides it.
    const JpegStructure structure = ::ExamineJpeg(m_bytes);
    if (!structure.complete || structure.scans > kMaxJpegScans)
        return;
    const std::optional<JpegLayout> layout = ReadJpegLayout(m_bytes);
    if (!layout || layout->size.isEmpty())
        return;
    // Set after the last check, so that a refused JPEG still counts as None.
    m_format = EPictureFormat::Jpeg;
    m_orientation = ExifOrientationTransform(m_bytes);
    m_size = TransformedSize(layout->size, m_orientation);
    m_coefficientBytes = layout->coefficientBytes;
}

void CPictureReader::ExamineBmp()
{
    if (!IsCompleteBmp(m_bytes))
        return;
    QBuffer buffer;
    buffer.setData(m_bytes);
    QImageReader reader(&buffer, kBmpFormat);
    if (!reader.canRead())
        return;
    m_format = EPictureFormat::Bmp;
    // Qt tells the height of a BMP stored top row first as its header has it, negative.
    const QSize size = reader.size();
    m_size = QSize(size.width(), qAbs(size.height()));
}

void CPictureReader::ExamineOther()
{
    QBuffer buffer;
    buffer.setData(m_bytes);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return;
    m_format = EPictureFormat::Other;
    // Where Qt can't tell the size it is empty, and FitsBudget then refuses the decoding.
    m_size = reader.size();
}

QImage CPictureReader::Read(QSize atLeast, qint64 budgetBytes) const
{
    switch (m_format) {
        case EPictureFormat::Jpeg:
            return ReadJpeg(atLeast, budgetBytes);
        case EPictureFormat::Bmp:
            return ReadThroughQt(kBmpFormat, budgetBytes);
        case EPictureFormat::Other:
            return ReadThroughQt(QByteArray(), budgetBytes);
        case EPictureFormat::None:
            break;
    }
    return {};
}

QImage CPictureReader::ReadJpeg(QSize atLeast, qint64 budgetBytes) const
{
    if (m_orientation == EPictureTransform::None)
        return DecodeJpeg(m_bytes, atLeast, budgetBytes);
    // The stored picture turned: its output and the upright copy made of it are held at once.
    constexpr int kOutputAndTransformed = 2;
    // The caller's minimum is for the picture as shown, so it is turned back to the stored sides:
    // 120 × 160 with a quarter turn asks for 160 × 120.
    const QImage stored =
        DecodeJpeg(m_bytes, TransformedSize(atLeast, m_orientation), budgetBytes, kOutputAndTransformed);
    return stored.isNull() ? stored : TransformedImage(stored, m_orientation);
}

// Kinds other than JPEG are decoded whole: Qt can't decode them at reduced size.
QImage CPictureReader::ReadThroughQt(const QByteArray& format, qint64 budgetBytes) const
{
    QBuffer buffer;
    buffer.setData(m_bytes);
    QImageReader reader(&buffer, format);
    // Checked on the headers' word, before read() allocates the pixels.
    if (!FitsBudget(m_size, reader.imageFormat(), budgetBytes))
        return {};
    return reader.read();
}
