#include "ocr/RecognitionImage.h"

#include "library/JpegDecoder.h"
#include "library/PictureReader.h"
#include "ocr/imagemodule/BlackWhiteImage.h"
#include "platform/ProgramModule.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <climits>

namespace {

using EncodeImage = int (*)(const unsigned char*, size_t, const char*, ScannerImageSink, void*);

// Bytes a pixel of a kind other than JPEG may cost while it is decoded (16-bit RGBA).
constexpr qint64 kWidestPixelBytes = 8;

QString ImageModulePath()
{
    return platform::ProgramModulePath(QStringLiteral(SCANNER_IMAGE_MODULE_BUILD_PATH),
                                       QStringLiteral(SCANNER_IMAGE_MODULE_FROM_PROGRAM));
}

// Loaded once, when a recognition first needs it, and kept for the life of the process.
EncodeImage ImageModule()
{
    static const EncodeImage entry = [] {
        QLibrary module(ImageModulePath());
        return reinterpret_cast<EncodeImage>(module.resolve(SCANNER_BLACK_WHITE_IMAGE_SYMBOL));
    }();
    return entry;
}

struct ImageFile {
    QFile file;
    bool created = false;
};

// Receives the encoded image and writes it to a new file: NewOnly never opens what lies
// at the name, and a write cut short (a full disk) is reported, never left as an image.
int WriteImage(void* context, const unsigned char* bytes, size_t size)
{
    ImageFile& image = *static_cast<ImageFile*>(context);
    image.created = image.file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!image.created)
        return 0;
    const bool whole = image.file.write(reinterpret_cast<const char*>(bytes), qint64(size)) == qint64(size);
    const bool flushed = image.file.flush();
    image.file.close();
    return whole && flushed && image.file.error() == QFileDevice::NoError;
}

}  // namespace

qint64 RecognitionDecodeBytes(const CPictureReader& reader)
{
    const qint64 pixels = qint64(reader.Size().width()) * reader.Size().height();
    if (reader.Format() != EPictureFormat::Jpeg)
        return pixels * kWidestPixelBytes;
    const std::optional<JpegLayout> layout = ReadJpegLayout(reader.Bytes());
    if (!layout)
        return 0;
    return (layout->holdsAllCoefficients ? layout->coefficientBytes : 0) + pixels;
}

RecognitionImageResult MakeRecognitionImage(const QString& picture, const QString& tempImage,
                                            QSize* pictureSize)
{
    QFile::remove(tempImage);
    if (QFileInfo::exists(tempImage))
        return RecognitionImageResult::NotWritten;
    const CPictureReader reader(picture);
    if (!reader.IsPicture() || RecognitionDecodeBytes(reader) > kDecodeBudgetBytes ||
        reader.Bytes().size() > INT_MAX)
        return RecognitionImageResult::PictureUnreadable;
    if (pictureSize)
        *pictureSize = reader.Size();
    const EncodeImage encode = ImageModule();
    if (!encode)
        return RecognitionImageResult::NotWritten;
    ImageFile image;
    image.file.setFileName(tempImage);
    const QByteArray extension = '.' + QFileInfo(tempImage).suffix().toUtf8();
    const int made = encode(reinterpret_cast<const unsigned char*>(reader.Bytes().constData()),
                            size_t(reader.Bytes().size()), extension.constData(), WriteImage, &image);
    if (made == kScannerImageWritten)
        return RecognitionImageResult::Written;
    if (image.created)
        image.file.remove();
    return made == kScannerPictureUnreadable ? RecognitionImageResult::PictureUnreadable
                                             : RecognitionImageResult::NotWritten;
}
