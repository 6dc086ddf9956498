#include "library/DesktopTrash.h"

#include "library/PictureFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kFilesFolder("files");
const QByteArray kInfoFolder("info");
const QByteArray kInfoEnding(".trashinfo");
const QByteArray kInfoGroup("[Trash Info]");
const QByteArray kPathKey("Path=");
const QByteArray kSharedTrash(".Trash");
const QByteArray kOwnTrashPrefix(".Trash-");
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;
// A record is a few lines; anything much larger is no record of ours.
constexpr qint64 kMaxInfoBytes = 64 << 10;
// Names tried when the trash holds the name already: each try is one failed exclusive
// create, and any other failure ends the search at once.
constexpr int kMaxNameTries = 1000;
// Room kept in a name for the counter of a clash (".999") and the record's ending.
constexpr int kNameRoom = 4 + 10;

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString Decoded(const QByteArray& path)
{
    return QFile::decodeName(path);
}

bool EntryStat(const QByteArray& path, struct stat* status)
{
    return ::lstat(path.constData(), status) == 0;
}

bool IsOccupied(const QByteArray& path)
{
    struct stat status {};
    return EntryStat(path, &status);
}

QByteArray AbsoluteEncoded(const QString& path)
{
    return Encoded(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QByteArray ParentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray Joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A folder of the trash: made private where missing, and only ever a real folder of ours,
// never a link another user could point elsewhere.
bool MakeOwnFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), kPrivateFolder) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    return EntryStat(path, &status) && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

bool MakeTrashFolders(const QByteArray& trash)
{
    return MakeOwnFolder(trash) && MakeOwnFolder(Joined(trash, kFilesFolder)) &&
           MakeOwnFolder(Joined(trash, kInfoFolder));
}

struct STrashFolder {
    QByteArray path;
    // Where a relative record's path starts; empty for the user's own trash, whose records
    // name absolute paths.
    QByteArray top;
};

QByteArray HomeTrash()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative data folder would put the trash under whatever folder is current.
    if (!QFileInfo(data).isAbsolute())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return Encoded(QDir::cleanPath(data + QStringLiteral("/Trash")));
}

// The highest folder above `path` on the same device: the top of its file system.
QByteArray TopOf(const QByteArray& path, dev_t device)
{
    QByteArray top = ParentOf(path);
    while (top != "/") {
        const QByteArray up = ParentOf(top);
        struct stat status {};
        if (::stat(up.constData(), &status) != 0 || status.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// $topdir/.Trash/$uid where the administrator made a shared trash (a real folder with the
// sticky bit), else $topdir/.Trash-$uid.
std::optional<STrashFolder> TopTrash(const QByteArray& top)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray shared = Joined(top, kSharedTrash);
    struct stat status {};
    if (EntryStat(shared, &status) && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) {
        const QByteArray own = Joined(shared, uid);
        if (MakeTrashFolders(own))
            return STrashFolder{own, top};
    }
    const QByteArray own = Joined(top, kOwnTrashPrefix + uid);
    if (MakeTrashFolders(own))
        return STrashFolder{own, top};
    return std::nullopt;
}

// The device the user's trash is on, or would be once made: that of its nearest folder.
std::optional<dev_t> DeviceOf(QByteArray path)
{
    struct stat status {};
    while (::stat(path.constData(), &status) != 0) {
        if (errno != ENOENT || path == "/")
            return std::nullopt;
        path = ParentOf(path);
    }
    return status.st_dev;
}

// Files on the device of the user's trash go there or nowhere: a trash at the top of that
// file system would be one no file manager of this user looks into.
std::optional<STrashFolder> TrashFor(const QByteArray& path, dev_t device)
{
    const QByteArray home = HomeTrash();
    if (DeviceOf(home) != device)
        return TopTrash(TopOf(path, device));
    if (QDir().mkpath(Decoded(ParentOf(home))) && MakeTrashFolders(home))
        return STrashFolder{home, {}};
    return std::nullopt;
}

// The name the entry takes in the trash: its own, cut where the record's name would pass the
// file system's limit, and numbered after the first try.
QByteArray TrashName(const QByteArray& name, int attempt)
{
    const qsizetype dot = name.lastIndexOf('.');
    const bool hasEnding = dot > 0 && name.size() - dot < NAME_MAX / 2;
    QByteArray stem = hasEnding ? name.left(dot) : name;
    const QByteArray ending = hasEnding ? name.mid(dot) : QByteArray();
    const qsizetype room = NAME_MAX - kNameRoom - ending.size();
    if (stem.size() > room) {
        stem.truncate(room);
        // Not in the middle of a UTF-8 character.
        while (!stem.isEmpty() && (uchar(stem.back()) & 0xC0) == 0x80)
            stem.chop(1);
        if (!stem.isEmpty() && uchar(stem.back()) >= 0xC0)
            stem.chop(1);
    }
    if (attempt > 0)
        stem += '.' + QByteArray::number(attempt + 1);
    return stem + ending;
}

QByteArray RecordText(const QByteArray& originalPath, const STrashFolder& trash)
{
    QByteArray named = originalPath;
    if (!trash.top.isEmpty())
        named = originalPath.mid(trash.top == "/" ? 1 : trash.top.size() + 1);
    return kInfoGroup + '\n' + kPathKey + named.toPercentEncoding("/") +
           "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() + '\n';
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

enum class EReserve { Made, Taken, Failed };

// Creates the record exclusively: the name is then the trash's for this entry alone.
EReserve ReserveRecord(const QByteArray& info, const QByteArray& inFiles, const QByteArray& text)
{
    const int fd =
        ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
    if (fd < 0)
        return errno == EEXIST ? EReserve::Taken : EReserve::Failed;
    // A file left in "files" without its record still owns its name.
    const bool free = !IsOccupied(inFiles);
    const bool written = free && WriteAll(fd, text);
    const bool closed = ::close(fd) == 0;
    if (free && written && closed)
        return EReserve::Made;
    ::unlink(info.constData());
    return free ? EReserve::Failed : EReserve::Taken;
}

// A rename that never replaces what lies at the target, also when it appears meanwhile.
bool RenameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that can't promise it: checked just before.
    return !IsOccupied(to) && ::rename(from.constData(), to.constData()) == 0;
}

}  // namespace

std::optional<STrashEntry> MoveToDesktopTrash(const QString& path)
{
    const QByteArray source = AbsoluteEncoded(path);
    struct stat status {};
    if (!EntryStat(source, &status))
        return std::nullopt;
    const std::optional<STrashFolder> trash = TrashFor(source, status.st_dev);
    if (!trash)
        return std::nullopt;
    const QByteArray text = RecordText(source, *trash);
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        const QByteArray name = TrashName(NameOf(source), attempt);
        const QByteArray inFiles = Joined(Joined(trash->path, kFilesFolder), name);
        const QByteArray info = Joined(Joined(trash->path, kInfoFolder), name + kInfoEnding);
        const EReserve reserved = ReserveRecord(info, inFiles, text);
        if (reserved == EReserve::Taken)
            continue;
        if (reserved == EReserve::Failed)
            return std::nullopt;
        if (!RenameWithoutReplacing(source, inFiles)) {
            ::unlink(info.constData());
            return std::nullopt;
        }
        return STrashEntry{Decoded(inFiles), Decoded(info), CFileStamp::OfEntry(Decoded(inFiles))};
    }
    return std::nullopt;
}

std::optional<QByteArray> TrashedFromPath(const QString& infoFile)
{
    const std::optional<QByteArray> bytes = ReadPictureFile(infoFile, kMaxInfoBytes);
    if (!bytes)
        return std::nullopt;
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kInfoGroup)
        return std::nullopt;
    for (const QByteArray& line : lines) {
        if (line.trimmed().startsWith('[') && line.trimmed() != kInfoGroup)
            break;
        if (!line.startsWith(kPathKey))
            continue;
        const QByteArray named = QByteArray::fromPercentEncoding(line.mid(kPathKey.size()).trimmed());
        if (named.startsWith('/'))
            return named;
        // Relative to the top of the file system that holds the trash.
        const QByteArray trash = ParentOf(ParentOf(AbsoluteEncoded(infoFile)));
        const QByteArray above = ParentOf(trash);
        const QByteArray top = NameOf(above) == kSharedTrash ? ParentOf(above) : above;
        return Joined(top, named);
    }
    return std::nullopt;
}

bool RestoreFromDesktopTrash(const STrashEntry& entry, const QString& path)
{
    if (!entry.identity.Exists() || CFileStamp::OfEntry(entry.file) != entry.identity)
        return false;
    const QByteArray target = AbsoluteEncoded(path);
    if (TrashedFromPath(entry.info) != target)
        return false;
    QDir().mkpath(Decoded(ParentOf(target)));
    if (!RenameWithoutReplacing(Encoded(entry.file), target))
        return false;
    ::unlink(Encoded(entry.info).constData());
    return true;
}
