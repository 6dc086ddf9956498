#pragma once
// New files whose names appear only once they are whole. A file that is written under
// its own name is there, empty or half written, for as long as the writing takes; a
// process killed meanwhile (kill -9, a crash, the power gone) leaves it so, beside the
// pictures, where it looks like one.

#include <QString>

#include <functional>

class QIODevice;

// Writes a new file with what `write` puts into the device handed to it, and gives it the
// name `path` or, when a file of that name is there, the first free of "…-2.jpg",
// "…-3.jpg" and so on (NumberedStillPath); no file is ever replaced. Until the content is
// whole on the disk the file has no name, so nothing is left behind unless all of it was
// written. Returns the name given, or an empty text when nothing was written.
QString WriteNewFile(const QString& path, const std::function<bool(QIODevice&)>& write);
