#include "library/CapturePaths.h"

#include <QDir>

namespace {

const QString kScannerFolderName = QStringLiteral("Kelvora数码扫描仪");
const QString kCaptureFolderName = QStringLiteral("拍摄图片");
const QString kRecognitionTempImageName = QStringLiteral("temp.jpg");
const QString kRecognitionProgram = QStringLiteral("/usr/bin/tesseract");

}  // namespace

QString ScannerFolder()
{
    return QDir::homePath() + u'/' + kScannerFolderName + u'/';
}

QString CaptureFolder()
{
    return CaptureFolderWithoutSlash() + u'/';
}

QString CaptureFolderWithoutSlash()
{
    return ScannerFolder() + kCaptureFolderName;
}

QString RecognitionTempImagePath()
{
    return ScannerFolder() + kRecognitionTempImageName;
}

QString RecognitionProgramPath()
{
    return kRecognitionProgram;
}

bool MakeSureCaptureFolderExists()
{
    return QDir().mkpath(CaptureFolder());
}
