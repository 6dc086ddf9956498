#pragma once
// Stills are named after the local time at which they were taken, to the second:
// hour, minute, second, month, day (two digits each), then the four-digit year, ".jpg".
// 09:05:07 on 15 June 2011 gives "09050706152011.jpg".

#include <QDateTime>
#include <QString>

QString StillFileName(const QDateTime& takenAt);

// The still's full path in the capture folder. When a file of that name is there already
// (two stills in one second), the first free of "…-2.jpg", "…-3.jpg" and so on.
QString StillPath(const QDateTime& takenAt);

// The `number`-th name of `path`: the path itself (numbers below 2), then "…-2.jpg",
// "…-3.jpg" and so on.
QString NumberedStillPath(const QString& path, int number);

// Creates the still's file exclusively, so that no still ever replaces another: `path`
// itself when no file of that name exists, else the first free numbered name as above.
// Returns the path created (an empty file, for the writer to fill), or an empty text when
// no file could be created there (a missing folder, no permission).
QString ClaimStillPath(const QString& path);
