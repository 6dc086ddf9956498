#include "pdf/PdfTargetFile.h"

#include "library/PictureFile.h"
#include "ocr/RecognitionWorkFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <optional>

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the user's umask, as any new file
constexpr mode_t kPermissionBits = 07777;
constexpr int kNameAttempts = 16;
constexpr int kRandomDigits = 8;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString TemporaryNameIn(const QString& folder)
{
    return folder + QStringLiteral("/~%1.tmp")
                        .arg(QRandomGenerator::system()->generate(), kRandomDigits, 16, QLatin1Char('0'));
}

// The file being written: unnamed, or under a temporary name noted in the run's folder.
class CPendingFile {
public:
    CPendingFile(const QString& folder, CRecognitionWorkFolder& work, bool unnamed)
        : m_folder(folder),
          m_work(work)
    {
        if (unnamed)
            m_fd = ::open(Native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
        if (m_fd < 0)
            OpenNamed();
    }
    ~CPendingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
        m_work.NoteOutsideFile({});
    }
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    int Descriptor() const { return m_fd; }

    // Gives the whole file the target's name: on the disk first, then linked or renamed.
    bool Claim(const QByteArray& target)
    {
        if (::fsync(m_fd) != 0 || !KeepModeOf(target))
            return false;
        if (m_name.isEmpty() && LinkTo(target))
            return true;
        if (m_name.isEmpty() && !NameIt())
            return false;
        if (::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    void OpenNamed()
    {
        for (int attempt = 0; attempt < kNameAttempts && m_fd < 0; ++attempt) {
            const QString name = TemporaryNameIn(m_folder);
            if (!m_work.NoteOutsideFile(name))
                return;
            m_fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kNewFileMode);
            if (m_fd >= 0)
                m_name = Native(name);
            else if (errno != EEXIST)
                return;
        }
    }

    // A link never replaces a name: it claims a free target only.
    bool LinkTo(const QByteArray& target) const
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
    }

    // The unnamed file under a temporary name, for the rename over a file already there.
    bool NameIt()
    {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const QString name = TemporaryNameIn(m_folder);
            if (!m_work.NoteOutsideFile(name))
                return false;
            if (LinkTo(Native(name))) {
                m_name = Native(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // A file that is replaced keeps its permissions.
    bool KeepModeOf(const QByteArray& target) const
    {
        struct stat info {};
        if (::stat(target.constData(), &info) != 0)
            return errno == ENOENT;
        return ::fchmod(m_fd, info.st_mode & kPermissionBits) == 0;
    }

    QString m_folder;
    CRecognitionWorkFolder& m_work;
    int m_fd = -1;
    QByteArray m_name;  // empty while the file has no name
};

}  // namespace

bool CanMakeFileBeside(const QString& target)
{
    const QString folder = QFileInfo(LinkTarget(target)).absolutePath();
    const int probe = ::open(Native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
    if (probe >= 0) {
        ::close(probe);
        return true;
    }
    // Refused for want of permission or room: a named file would be refused too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
    QTemporaryFile named(folder + QStringLiteral("/.pdf-probe-XXXXXX"));
    return named.open();
}

bool WritePdfTarget(const QString& target, CRecognitionWorkFolder& folder,
                    const std::function<bool(QIODevice&)>& write, bool unnamed)
{
    if (target.isEmpty())
        return false;
    const QString path = LinkTarget(target);
    CPendingFile pending(QFileInfo(path).absolutePath(), folder, unnamed);
    if (pending.Descriptor() < 0)
        return false;
    return WriteToDescriptor(pending.Descriptor(), write) && pending.Claim(Native(path));
}
