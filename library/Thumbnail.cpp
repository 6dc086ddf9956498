#include "library/Thumbnail.h"

#include "library/JpegCompleteness.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

namespace {

// A JPEG is decoded at an eighth of its size for a thumbnail, four bytes a pixel: a photo
// of 8000 × 6000 needs under 3 MB, and anything up to about 130 megapixels fits. A lying
// header that claims 60000 × 60000 pixels would need 225 MB and is refused before any of
// it is allocated.
constexpr int kReducedDecodeLimitMB = 8;

// Kinds that can't be decoded at reduced size (BMP) are decoded whole and scaled after:
// enough for an 8000 × 6000 picture at four bytes a pixel (183 MB).
constexpr int kWholeDecodeLimitMB = 192;

const QByteArray kJpegFormat = QByteArrayLiteral("jpeg");

// Qt keeps one allocation limit for the whole process, and the preview and the rotation
// read whole pictures under the default one; so the thumbnail's limit holds only while a
// thumbnail is read. Pictures are read on the GUI thread only, so nothing else sees it.
class CScopedAllocationLimit {
public:
    explicit CScopedAllocationLimit(int limitMB) : m_previousMB(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(limitMB);
    }
    ~CScopedAllocationLimit() { QImageReader::setAllocationLimit(m_previousMB); }
    CScopedAllocationLimit(const CScopedAllocationLimit&) = delete;
    CScopedAllocationLimit& operator=(const CScopedAllocationLimit&) = delete;

private:
    int m_previousMB;
};

}  // namespace

QImage MakeThumbnail(const QString& path)
{
    // Read once: the completeness check and the decoder both work on these bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QBuffer bytes;
    bytes.setData(file.readAll());
    file.close();
    bytes.open(QIODevice::ReadOnly);

    // Without a file name the format can only be told by the content.
    QImageReader reader(&bytes);
    if (reader.format().isEmpty())
        return {};
    if (reader.format() == kJpegFormat && !IsCompleteJpeg(bytes.data()))
        return {};

    const bool decodesAtReducedSize = reader.supportsOption(QImageIOHandler::ScaledSize);
    reader.setScaledSize(kThumbnailSize);
    QImage thumbnail;
    {
        const CScopedAllocationLimit limit(decodesAtReducedSize ? kReducedDecodeLimitMB
                                                                : kWholeDecodeLimitMB);
        thumbnail = reader.read();
    }
    if (thumbnail.isNull())
        return {};
    // The strip's image list has no mask: a picture's transparency does not show through.
    return thumbnail.convertToFormat(QImage::Format_RGB32);
}
