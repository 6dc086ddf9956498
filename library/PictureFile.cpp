#include "library/PictureFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr qint64 kCopyChunkBytes = qint64(1) << 20;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// An open descriptor, closed however the read ends.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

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

bool ReplaceFileContent(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    if (path.isEmpty() || IsWriteProtected(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The device buffers what is written, and Qt's commit renames the file even when that
    // buffer could not reach the disk (a full one): the flush is checked here, or a cut-short
    // file would replace the old one.
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool ReplaceFileContent(const QString& path, const QByteArray& bytes)
{
    return ReplaceFileContent(path, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); });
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
