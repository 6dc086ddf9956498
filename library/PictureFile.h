#pragma once
// The file-system edge of the picture library. A user's folder can hold anything under a
// picture's name: a FIFO (whose open and read would block for good), a link to a device
// that never ends, a huge sparse file. So picture files are read only when they are
// regular files of a bounded size, opened without blocking; and a picture's file, or a
// copy's target, is only ever replaced whole, through a temporary file renamed over it,
// so that a failed write (full disk, no permission) leaves the old file as it was.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// The largest picture file read: a 50-megapixel, 24-bit BMP (150 MB) fits.
inline constexpr qint64 kMaxPictureFileBytes = qint64(256) << 20;

// The whole content of the regular file at `path`, or nothing when it is missing, not a
// regular file (after following links), or larger than `maxBytes`.
std::optional<QByteArray> ReadPictureFile(const QString& path, qint64 maxBytes = kMaxPictureFileBytes);

// A file whose permissions grant nobody the right to write is left alone even by a user
// (root) whom the system would let write it, as a write-protected file is.
bool IsWriteProtected(const QString& path);

// Replaces the content of `path` with what `write` puts into the device handed to it.
// Nothing changes unless `write` answers true and the new content reached the disk whole.
bool ReplaceFileContent(const QString& path, const std::function<bool(QIODevice&)>& write);
bool ReplaceFileContent(const QString& path, const QByteArray& bytes);

// Where a write to `path` lands: a link there is written through to the file it names, as
// an editor does, so the link itself stays.
QString LinkTarget(const QString& path);

// Runs `write` on a device over the open descriptor `fd` (which stays open): true when it
// answered true and everything it wrote left the device's buffer without an error.
bool WriteToDescriptor(int fd, const std::function<bool(QIODevice&)>& write);

// Replaces the program's own file at `path` (a record, a settings or state file in the
// program's folder) whole, by a temporary file renamed onto that very name. Unlike a
// user's file, a link there is not followed: the link itself is replaced and whatever it
// named stays untouched. Anything else than a file or a link at the name (a folder) is
// refused.
bool ReplaceOwnFile(const QString& path, const QByteArray& bytes);

// True when both paths name one existing file, however they are spelt (links included).
bool IsSameFile(const QString& first, const QString& second);

// Copies the regular file `source` byte for byte over (or to) `target`. A copy onto the
// source itself changes nothing and counts as done.
bool CopyPictureFile(const QString& source, const QString& target);
