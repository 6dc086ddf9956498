#include "ocr/ResultPlacement.h"

#include "platform/FileDescriptor.h"

#include "ocr/ResultRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <array>
#include <optional>

namespace {

using platform::CFileDescriptor;

// Short enough beside any name, even one at the file system's limit.
constexpr int kNewFileAttempts = 16;
constexpr int kRandomDigits = 8;
constexpr size_t kChunkBytes = 64 * 1024;
constexpr mode_t kNewFileMode = 0666;  // less the user's umask, as any new text file
constexpr mode_t kPermissionBits = 07777;

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// What lies at `path` itself (a link is not followed); nothing when nothing does.
std::optional<mode_t> EntryKind(const QByteArray& path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return std::nullopt;
    return status.st_mode & S_IFMT;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool CopyInto(int from, int to)
{
    std::array<char, kChunkBytes> chunk{};
    for (;;) {
        const ssize_t read = ::read(from, chunk.data(), chunk.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        if (!WriteAll(to, chunk.data(), size_t(read)))
            return false;
    }
}

// A new file in `folder` under a name of its own; O_EXCL never opens what lies there.
std::optional<QByteArray> CreateNewFile(const QString& folder, std::optional<CFileDescriptor>& file)
{
    for (int attempt = 0; attempt < kNewFileAttempts; ++attempt) {
        const QString name =
            QStringLiteral("/.ocr-%1.tmp")
                .arg(QRandomGenerator::system()->generate(), kRandomDigits, 16, QLatin1Char('0'));
        const QByteArray path = NativePath(folder + name);
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            file.emplace(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// A user's file that is replaced keeps its permissions: private notes stay private. Only a
// regular file passes them on; nothing there leaves the new file's own.
bool KeepModeOf(const QByteArray& target, int fd)
{
    struct stat status {};
    if (::lstat(target.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return true;
    return ::fchmod(fd, status.st_mode & kPermissionBits) == 0;
}

bool RenameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link never replaces a name either.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

EResultPlaced Rename(const QByteArray& from, const QByteArray& target, bool replace)
{
    if (!replace) {
        if (RenameWithoutReplacing(from, target))
            return EResultPlaced::Placed;
        return errno == EEXIST ? EResultPlaced::TargetTaken : EResultPlaced::Failed;
    }
    if (const std::optional<mode_t> kind = EntryKind(target); kind && *kind != S_IFREG)
        return EResultPlaced::NotRegularFile;
    // A rename replaces the name itself: a link planted there after the look above is
    // replaced, never written through.
    return ::rename(from.constData(), target.constData()) == 0 ? EResultPlaced::Placed
                                                               : EResultPlaced::Failed;
}

}  // namespace

EResultTarget ExamineResultTarget(const QString& target, const QString& picture, const CResultRecord& record)
{
    const std::optional<mode_t> kind = EntryKind(NativePath(target));
    if (!kind)
        return EResultTarget::Free;
    if (*kind != S_IFREG)
        return EResultTarget::NotRegularFile;
    return record.IsEarlierResult(target, picture) ? EResultTarget::EarlierResult : EResultTarget::OtherFile;
}

EResultPlaced PlaceResultFile(const QString& from, const QString& target, bool replace)
{
    const QByteArray targetPath = NativePath(target);
    if (const std::optional<mode_t> kind = EntryKind(targetPath); kind && *kind != S_IFREG)
        return EResultPlaced::NotRegularFile;
    const CFileDescriptor source(::open(NativePath(from).constData(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0)
        return EResultPlaced::Failed;
    std::optional<CFileDescriptor> copy;
    const std::optional<QByteArray> copyPath = CreateNewFile(QFileInfo(target).absolutePath(), copy);
    if (!copyPath)
        return EResultPlaced::Failed;
    const bool whole = CopyInto(source.Get(), copy->Get()) &&
                       (!replace || KeepModeOf(targetPath, copy->Get())) && ::fsync(copy->Get()) == 0;
    EResultPlaced placed = EResultPlaced::Failed;
    if (copy->Close() && whole)
        placed = Rename(*copyPath, targetPath, replace);
    if (placed != EResultPlaced::Placed)
        ::unlink(copyPath->constData());
    return placed;
}
