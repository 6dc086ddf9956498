/*
 * Makes a locked private folder for one run and clears away folders whose owner has ended.
 * Constructing an object sweeps the temporary folder first, then creates the new folder and takes
 * a lock that lasts until Remove or destruction. The sweep finds candidates by name, checks the
 * entry's type and owner, then the process id, and finally the lock. The name template and the
 * pattern that parses it must agree, or leftovers would no longer be recognised.
 */
#include "ocr/RecognitionWorkFolder.h"

#include "ocr/OcrRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

const QString kOutputName = QStringLiteral("/result");
// Where a folder notes the temporary file it made beside a target.
const QString kOutsideNote = QStringLiteral(".outside");
constexpr qint64 kMaxNoteBytes = 4096;

const QString kFolderPrefix = QStringLiteral("digital-scanner-");

QString FolderTemplate(const char* kind)
{
    // For kind "pdf" and process 4321 this ends in "digital-scanner-pdf-4321-XXXXXX", where
    // QTemporaryDir replaces the six X's.
    return QDir::temp().filePath(kFolderPrefix + QLatin1String(kind) +
                                 QStringLiteral("-%1-XXXXXX").arg(::getpid()));
}

// A work folder of any kind: the kind, the owner's process id, QTemporaryDir's six
// characters.
const QRegularExpression& WorkFolderName()
{
    static const QRegularExpression name(
        QStringLiteral("^digital-scanner-(?:%1|%2)-([0-9]+)-[A-Za-z0-9]{6}$")
            .arg(QLatin1String(kRecognitionFolderKind), QLatin1String(kPdfExportFolderKind)));
    return name;
}

const QRegularExpression& OutsideFileName()
{
    static const QRegularExpression name(QStringLiteral("^~[0-9a-f]{8}\\.tmp$"));
    return name;
}

// The returned descriptor is the lock: closing it gives the lock up. A lock held elsewhere yields
// -1 at once instead of a wait.
int LockFolder(const QString& path)
{
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor, which
    // would hold the lock after the owner has ended.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsOwnEntry(const QByteArray& path, mode_t kind)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && (status.st_mode & S_IFMT) == kind &&
           status.st_uid == ::geteuid();
}

bool ProcessLives(pid_t pid)
{
    // Signal 0 only tests for existence, and EPERM means the process exists under another user.
    // Zero and negative ids are excluded because kill would address process groups.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

void RemoveNotedOutsideFile(const QString& folder)
{
    QFile note(folder + u'/' + kOutsideNote);
    if (!note.open(QIODevice::ReadOnly))
        return;
    const QString path = QFile::decodeName(note.read(kMaxNoteBytes));
    const QByteArray native = QFile::encodeName(path);
    if (QDir::isAbsolutePath(path) && OutsideFileName().match(QFileInfo(path).fileName()).hasMatch() &&
        IsOwnEntry(native, S_IFREG))
        ::unlink(native.constData());
}

void RemoveIfAbandoned(const QString& name)
{
    const QRegularExpressionMatch match = WorkFolderName().match(name);
    if (!match.hasMatch())
        return;
    const QString path = QDir::temp().filePath(name);
    if (!IsOwnEntry(QFile::encodeName(path), S_IFDIR) || ProcessLives(match.captured(1).toInt()))
        return;
    // The lock is free only when no process holds the folder: its id may have been reused.
    const int lock = LockFolder(path);
    if (lock < 0)
        return;
    // The note lies inside the folder, so it is read before the folder is deleted.
    RemoveNotedOutsideFile(path);
    QDir(path).removeRecursively();
    ::close(lock);
}

// Folders that killed runs left are removed before a new one is made beside them.
QString SweptFolderTemplate(const char* kind)
{
    RemoveAbandonedWorkFolders();
    return FolderTemplate(kind);
}

}  // namespace

CRecognitionWorkFolder::CRecognitionWorkFolder(const char* kind) : m_folder(SweptFolderTemplate(kind))
{
    if (m_folder.isValid())
        m_lock = LockFolder(m_folder.path());
}

CRecognitionWorkFolder::~CRecognitionWorkFolder()
{
    Remove();
}

QString CRecognitionWorkFolder::OutputBase() const
{
    return m_folder.path() + kOutputName;
}

QString CRecognitionWorkFolder::ResultPath() const
{
    return OcrResultPathOf(OutputBase());
}

bool CRecognitionWorkFolder::NoteOutsideFile(const QString& path)
{
    QFile note(m_folder.filePath(kOutsideNote));
    if (path.isEmpty())
        return !note.exists() || note.remove();
    // The flush hands Qt's buffered bytes to the system, so the note outlasts a kill of this
    // process.
    return note.open(QIODevice::WriteOnly | QIODevice::Truncate) && note.write(QFile::encodeName(path)) > 0 &&
           note.flush();
}

void CRecognitionWorkFolder::Remove()
{
    // The lock is released after the removal, so no sweep can take the folder while it is being
    // emptied. Resetting the descriptor lets the destructor call this again without closing it
    // twice.
    m_folder.remove();
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

void RemoveAbandonedWorkFolders()
{
    const QStringList names = QDir::temp().entryList({kFolderPrefix + u'*'}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : names)
        RemoveIfAbandoned(name);
}
