#include "library/PictureTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kTrashInfoFolder = QStringLiteral("info");
const QString kTrashInfoEnding = QStringLiteral(".trashinfo");

// Anything at all at the path, a dangling link included.
bool Occupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The trash's record of where a file came from, beside its files folder; once the file
// is back it would name an entry that is not there.
QString TrashInfoOf(const QString& inTrash)
{
    const QFileInfo file(inTrash);
    return QDir::cleanPath(file.absolutePath() + QStringLiteral("/../") + kTrashInfoFolder + u'/' +
                           file.fileName() + kTrashInfoEnding);
}

// The trash of the user's data folder, whose folders Qt's own trash needs in place: without
// them it answers success and puts the file in "files" under the current folder.
bool MakeSureHomeTrashExists()
{
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    return QDir().mkpath(trash + QStringLiteral("/files")) && QDir().mkpath(trash + u'/' + kTrashInfoFolder);
}

// Moves the file to the trash; false when it is where it was. A move that landed anywhere
// but in a trash (a relative place) is taken back at once.
bool MoveToTrash(const QString& path, QString* inTrash)
{
    if (!MakeSureHomeTrashExists() || !QFile::moveToTrash(path, inTrash))
        return false;
    if (QFileInfo(*inTrash).isAbsolute())
        return true;
    const QString misplaced = QFileInfo(*inTrash).absoluteFilePath();
    if (QFile::rename(misplaced, path))
        QFile::remove(TrashInfoOf(misplaced));
    inTrash->clear();
    return false;
}

}  // namespace

SDeleteResult CPictureTrash::Delete(CPictureList& pictures, const QList<qsizetype>& rows)
{
    SDeleteResult result;
    SDeletion deletion;
    QSet<QString> seen;
    QSet<QString> gone;
    for (const qsizetype row : rows) {
        const QString& path = pictures.At(row);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        STrashedFile file{path, {}};
        if (Occupied(path) && !MoveToTrash(path, &file.inTrash)) {
            result.notTrashed << path;
            continue;
        }
        deletion.files << file;
        gone.insert(path);
    }
    for (qsizetype i = 0; i < pictures.Count(); ++i) {
        if (gone.contains(pictures.At(i))) {
            deletion.rows << i;
            deletion.paths << pictures.At(i);
        }
    }
    for (auto row = deletion.rows.crbegin(); row != deletion.rows.crend(); ++row)
        pictures.RemoveAt(*row);
    result.removed = deletion.rows;
    if (!deletion.rows.isEmpty())
        m_deletions << deletion;
    return result;
}

bool CPictureTrash::Restore(const STrashedFile& file)
{
    if (file.inTrash.isEmpty())
        return true;
    // Never over whatever took the place meanwhile: that file is the user's too.
    if (Occupied(file.path) || !QFileInfo::exists(file.inTrash))
        return false;
    QDir().mkpath(QFileInfo(file.path).absolutePath());
    if (!QFile::rename(file.inTrash, file.path))
        return false;
    QFile::remove(TrashInfoOf(file.inTrash));
    return true;
}

SUndoResult CPictureTrash::Undo(CPictureList& pictures)
{
    SUndoResult result;
    if (m_deletions.isEmpty())
        return result;
    const SDeletion deletion = m_deletions.takeLast();
    QSet<QString> back;
    for (const STrashedFile& file : deletion.files) {
        if (Restore(file))
            back.insert(file.path);
        else
            result.notRestored << file.path;
    }
    // An entry that stays out leaves no gap: the ones after it close up.
    qsizetype left = 0;
    for (qsizetype i = 0; i < deletion.rows.size(); ++i) {
        if (!back.contains(deletion.paths.at(i))) {
            ++left;
            continue;
        }
        const qsizetype row = std::min(deletion.rows.at(i) - left, pictures.Count());
        pictures.Insert(row, deletion.paths.at(i));
        result.restored << row;
    }
    return result;
}
