#include "library/PictureFile.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

using platform::CFileDescriptor;

constexpr qint64 kCopyChunkBytes = qint64(1) << 20;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
// Names are random: a clash with a file already there is tried again a few times.
constexpr int kTemporaryNameAttempts = 16;

bool IsRegularPath(const QByteArray& name)
{
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens a regular file for reading without ever waiting: the type is checked before the
// open (opening some devices has effects of its own) and again on the open descriptor,
// in case the name was swapped in between. Returns -1 or the descriptor, with its size.
int OpenRegularFile(const QString& path, qint64* size)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || !IsRegularPath(name))
        return -1;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = info.st_size;
    return fd;
}

// Reads up to `capacity` bytes; answers how many, or -1 on an error.
qint64 ReadUpTo(int fd, char* into, qint64 capacity)
{
    qint64 done = 0;
    while (done < capacity) {
        const ssize_t got = ::read(fd, into + done, size_t(capacity - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// A new file in `folder` under a short name of its own, removed again unless it is renamed
// over its target. The name does not grow with the target's: a target named with nearly
// the file system's longest name still gets a temporary file beside it.
class CTemporaryBeside {
public:
    explicit CTemporaryBeside(const QString& folder)
    {
        for (int attempt = 0; attempt < kTemporaryNameAttempts && m_fd < 0; ++attempt) {
            const QString name = QStringLiteral("~%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                               QLatin1Char('0'));
            m_name = QFile::encodeName(folder + QLatin1Char('/') + name);
            // The mode asked for is what the process's umask allows, as for any new file.
            m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kNewFileMode);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    ~CTemporaryBeside()
    {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_name.constData());
    }
    CTemporaryBeside(const CTemporaryBeside&) = delete;
    CTemporaryBeside& operator=(const CTemporaryBeside&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // A file that is replaced keeps its permissions; a link that is replaced passes on
    // nothing of what it names.
    bool KeepModeOf(const QByteArray& target) const
    {
        struct stat info {};
        if (::lstat(target.constData(), &info) != 0)
            return errno == ENOENT;
        if (S_ISLNK(info.st_mode))
            return true;
        return ::fchmod(m_fd, info.st_mode & kPermissionBits) == 0;
    }

    // Only once the content is on the disk does the name change hands.
    bool RenameOver(const QByteArray& target)
    {
        if (::fsync(m_fd) != 0 || ::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_renamed = true;
        return true;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_renamed = false;
};

}  // namespace

std::optional<QByteArray> ReadPictureFile(const QString& path, qint64 maxBytes)
{
    qint64 size = 0;
    const CFileDescriptor file(OpenRegularFile(path, &size));
    if (file.Get() < 0 || size > maxBytes)
        return std::nullopt;
    // A file still being written may grow meanwhile: what it held when opened is read.
    QByteArray bytes(size, Qt::Uninitialized);
    const qint64 got = ReadUpTo(file.Get(), bytes.data(), size);
    if (got < 0)
        return std::nullopt;
    bytes.truncate(got);
    return bytes;
}

bool IsWriteProtected(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;  // nothing there yet: the folder decides
    return (info.st_mode & kAnyWrite) == 0 || !QFileInfo(path).isWritable();
}

namespace {

// Writes a new file beside `target` and renames it onto `target`: nothing changes unless
// `write` answers true and the new content reached the disk whole.
bool WriteAndRenameOnto(const QString& target, const std::function<bool(QIODevice&)>& write)
{
    const QByteArray targetName = QFile::encodeName(target);
    CTemporaryBeside temporary(QFileInfo(target).absolutePath());
    if (!temporary.IsOpen())
        return false;
    if (!WriteToDescriptor(temporary.Descriptor(), write))
        return false;
    return temporary.KeepModeOf(targetName) && temporary.RenameOver(targetName);
}

std::function<bool(QIODevice&)> WriterOf(const QByteArray& bytes)
{
    return [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); };
}

}  // namespace

QString LinkTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

bool WriteToDescriptor(int fd, const std::function<bool(QIODevice&)>& write)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    // QFile buffers what is written: the flush is checked too, or a disk that fills up
    // while the buffer is written out would go unnoticed.
    return write(file) && file.flush() && file.error() == QFileDevice::NoError;
}

bool ReplaceFileContent(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    if (path.isEmpty() || IsWriteProtected(path))
        return false;
    return WriteAndRenameOnto(LinkTarget(path), write);
}

bool ReplaceFileContent(const QString& path, const QByteArray& bytes)
{
    return ReplaceFileContent(path, WriterOf(bytes));
}

bool ReplaceOwnFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    // The rename takes the name itself: a link planted there is replaced by the new file,
    // and the file it named is never opened, let alone written.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists() || info.isFile())
        return WriteAndRenameOnto(info.absoluteFilePath(), WriterOf(bytes));
    return false;
}

bool IsSameFile(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool CopyPictureFile(const QString& source, const QString& target)
{
    if (IsSameFile(source, target))
        return true;
    qint64 size = 0;
    const CFileDescriptor from(OpenRegularFile(source, &size));
    if (from.Get() < 0)
        return false;
    return ReplaceFileContent(target, [&](QIODevice& to) {
        QByteArray chunk(kCopyChunkBytes, Qt::Uninitialized);
        for (;;) {
            const qint64 got = ReadUpTo(from.Get(), chunk.data(), chunk.size());
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (to.write(chunk.constData(), got) != got)
                return false;
        }
    });
}
