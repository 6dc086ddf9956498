#include "library/PictureTrash.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Anything at all at the path, a dangling link included.
bool Occupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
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
        STrashedFile file{path, std::nullopt};
        if (Occupied(path)) {
            file.inTrash = MoveToDesktopTrash(path);
            if (!file.inTrash) {
                result.notTrashed << path;
                continue;
            }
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
    // Never over whatever took the place meanwhile, and never a stranger's file that the
    // trash holds under the same name now: either is the user's too.
    return !file.inTrash || RestoreFromDesktopTrash(*file.inTrash, file.path);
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
