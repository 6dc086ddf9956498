#include "ocr/RecognitionImage.h"

#include "ocr/imagemodule/BlackWhiteImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace {

using MakeImage = int (*)(const char*, const char*);

// Where the image module lies: beside the build's own programs while they run from the
// build folder (the tests, `make run`), and in the program's private library folder once
// installed. Only the installed place is looked at by an installed program.
QString ImageModulePath()
{
    const QString programs = QCoreApplication::applicationDirPath();
    const QString build = QDir::cleanPath(QStringLiteral(SCANNER_BUILD_DIR));
    if (programs == build || programs.startsWith(build + QLatin1Char('/')))
        return QStringLiteral(SCANNER_IMAGE_MODULE_BUILD_PATH);
    return QDir::cleanPath(programs + QLatin1Char('/') + QStringLiteral(SCANNER_IMAGE_MODULE_FROM_PROGRAM));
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
