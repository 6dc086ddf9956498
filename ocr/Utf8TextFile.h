#pragma once
// Reading the recognition program's result file.

#include <QString>

// Reads the UTF-8 file at `path` into `text`: a leading byte-order mark is skipped, the
// text ends at its first NUL character, and what isn't valid UTF-8 becomes U+FFFD. False
// (and `text` empty) when the file can't be opened; the caller tells the user.
bool ReadUtf8TextFile(const QString& path, QString& text);
