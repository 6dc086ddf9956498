#include "library/CapturePaths.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

const QString kScannerFolderName = QStringLiteral("Kelvora数码扫描仪");
const QString kCaptureFolderName = QStringLiteral("拍摄图片");
const QString kStripStateName = QStringLiteral("strip.json");
const QString kRecognitionTempImageName = QStringLiteral("temp.jpg");
const QString kRecognitionProgram = QStringLiteral("/usr/bin/tesseract");

constexpr long kFallbackPasswordBufferBytes = 16384;

// The home folder the password database records for the user running the program.
QString PasswordDatabaseHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : kFallbackPasswordBufferBytes));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

// HOME when it names a folder; otherwise (unset or empty, as under some service managers)
// the user's home from the password database, never the root folder Qt falls back to.
QString HomeFolder()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return QDir::homePath();
    const QString recorded = PasswordDatabaseHome();
    return recorded.isEmpty() ? QDir::homePath() : QDir::cleanPath(recorded);
}

}  // namespace

QString ScannerFolder()
{
    return HomeFolder() + u'/' + kScannerFolderName + u'/';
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

QString StripStatePath()
{
    return ScannerFolder() + kStripStateName;
}
