#pragma once
// Saving a copy of the recognition program's result file.

#include <QString>

// Copies the file at `from` byte for byte to `to`, through a temporary file beside `to`
// that is renamed over it only once the whole copy is written, so a copy that fails
// leaves a file already at `to` as it was. Returns whether the copy was made.
bool CopyResultFile(const QString& from, const QString& to);
