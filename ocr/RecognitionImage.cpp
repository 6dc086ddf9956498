#include "ocr/RecognitionImage.h"

#include "ocr/imagemodule/BlackWhiteImage.h"
#include "platform/ProgramModule.h"

#include <QFile>
#include <QLibrary>

namespace {

using MakeImage = int (*)(const char*, const char*);

QString ImageModulePath()
{
    return platform::ProgramModulePath(QStringLiteral(SCANNER_IMAGE_MODULE_BUILD_PATH),
                                       QStringLiteral(SCANNER_IMAGE_MODULE_FROM_PROGRAM));
}

// Loaded once, when a recognition first needs it, and kept for the life of the process.
MakeImage ImageModule()
{
    static const MakeImage entry = [] {
        QLibrary module(ImageModulePath());
        return reinterpret_cast<MakeImage>(module.resolve(SCANNER_BLACK_WHITE_IMAGE_SYMBOL));
    }();
    return entry;
}

}  // namespace

RecognitionImageResult MakeRecognitionImage(const QString& picture, const QString& tempImage)
{
    QFile::remove(tempImage);
    if (QFile::exists(tempImage))
        return RecognitionImageResult::NotWritten;
    const MakeImage make = ImageModule();
    if (!make)
        return RecognitionImageResult::NotWritten;
    switch (make(QFile::encodeName(picture).constData(), QFile::encodeName(tempImage).constData())) {
        case kScannerImageWritten:
            return RecognitionImageResult::Written;
        case kScannerPictureUnreadable:
            return RecognitionImageResult::PictureUnreadable;
        default:
            QFile::remove(tempImage);
            return RecognitionImageResult::NotWritten;
    }
}
