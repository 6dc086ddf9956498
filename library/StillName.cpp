#include "library/StillName.h"

#include "library/CapturePaths.h"

#include <QFileInfo>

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

QString StillPath(const QDateTime& takenAt)
{
    const QString path = CaptureFolder() + StillFileName(takenAt);
    if (!QFileInfo::exists(path))
        return path;
    // A second still within the same second (or after the clock went back) must not
    // replace the first: it is numbered instead, "…2011-2.jpg", "…2011-3.jpg".
    const QString stem = path.chopped(kStillExtension.size());
    for (int number = 2;; ++number) {
        const QString numbered = stem + QStringLiteral("-%1").arg(number) + kStillExtension;
        if (!QFileInfo::exists(numbered))
            return numbered;
    }
}
