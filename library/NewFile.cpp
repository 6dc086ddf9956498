#include "library/NewFile.h"

#include "library/StillName.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr int kTemporaryNameAttempts = 16;

// A file being written in a folder, closed (and, without a name, gone) however the
// writing ends.
class CUnnamedFile {
public:
    explicit CUnnamedFile(const QString& folder)
    {
        // A file made without any name in the folder: the kernel frees it when it is
        // closed, also when the process is killed, unless it was linked to a name.
        m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
        if (m_fd < 0 && IsUnsupported(errno))
            OpenNamed(folder);
    }
    ~CUnnamedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporaryName.isEmpty())
            ::unlink(m_temporaryName.constData());
    }
    CUnnamedFile(const CUnnamedFile&) = delete;
    CUnnamedFile& operator=(const CUnnamedFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // Gives the whole file the name `target` unless that name is taken: 0 when done,
    // else the error (EEXIST for a name that is taken).
    int Name(const QByteArray& target)
    {
        if (m_temporaryName.isEmpty())
            return LinkUnnamed(target);
        if (::renameat2(AT_FDCWD, m_temporaryName.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) != 0)
            return errno;
        m_temporaryName.clear();
        return 0;
    }

private:
    static bool IsUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

    int LinkUnnamed(const QByteArray& target) const
    {
        // Linking a descriptor itself needs a capability; its entry in /proc does not.
        if (::linkat(m_fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno == EEXIST)
            return errno;
        const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }

    // A file system without unnamed files: a temporary name of its own, given up for the
    // target's only once the content is whole. Only there can a kill leave a "~….tmp".
    void OpenNamed(const QString& folder)
    {
        for (int attempt = 0; attempt < kTemporaryNameAttempts && m_fd < 0; ++attempt) {
            const QString name = QStringLiteral("~%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                               QLatin1Char('0'));
            const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
            m_fd =
                ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
            if (m_fd >= 0)
                m_temporaryName = path;
            else if (errno != EEXIST)
                return;
        }
    }

    int m_fd = -1;
    QByteArray m_temporaryName;
};

bool WriteWhole(int fd, const std::function<bool(QIODevice&)>& write)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    // QFile buffers what is written: the flush is checked too, or a disk that fills up
    // while the buffer is written out would go unnoticed.
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    return ::fsync(fd) == 0;
}

}  // namespace

QString WriteNewFile(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    CUnnamedFile file(QFileInfo(path).absolutePath());
    if (!file.IsOpen() || !WriteWhole(file.Descriptor(), write))
        return {};
    for (int number = 1;; ++number) {
        const QString candidate = NumberedStillPath(path, number);
        const int error = file.Name(QFile::encodeName(candidate));
        if (error == 0)
            return candidate;
        if (error != EEXIST)
            return {};
    }
}
