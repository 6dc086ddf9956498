#include "library/StillName.h"

#include "library/CapturePaths.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Qt's spelling of the pattern %H%M%S%m%d%Y; QDateTime::toString(format) is independent
// of the user's locale, so the digits never change with the language.
const QString kStillTimePattern = QStringLiteral("HHmmssMMddyyyy");
const QString kStillExtension = QStringLiteral(".jpg");

}  // namespace

QString StillFileName(const QDateTime& takenAt)
{
    // The name always tells the wall-clock time of the place the still was taken, whatever
    // time zone the caller's value was expressed in.
    return takenAt.toLocalTime().toString(kStillTimePattern) + kStillExtension;
}

QString NumberedStillPath(const QString& path, int number)
{
    if (number < 2)
        return path;
    const QString stem = path.endsWith(kStillExtension) ? path.chopped(kStillExtension.size()) : path;
    return stem + QStringLiteral("-%1").arg(number) + kStillExtension;
}

QString StillPath(const QDateTime& takenAt)
{
    // A second still within the same second (or after the clock went back) must not
    // replace the first: it is numbered instead, "…2011-2.jpg", "…2011-3.jpg".
    const QString path = CaptureFolder() + StillFileName(takenAt);
    for (int number = 1;; ++number) {
        const QString candidate = NumberedStillPath(path, number);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString ClaimStillPath(const QString& path)
{
    // Two names handed out before the first file exists are the same; only the creation
    // itself can tell which of them is free.
    for (int number = 1;; ++number) {
        const QString candidate = NumberedStillPath(path, number);
        const int file =
            ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            ::close(file);
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
}
