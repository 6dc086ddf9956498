#pragma once
// Deleting pictures of the strip, with undo. A deleted picture's file goes to the desktop's
// trash (restorable from there as from a file manager); nothing is ever unlinked. An undo
// brings the last deletion's files back to their own paths, byte for byte, and their
// entries back to their places. Widget-free: the window removes and inserts the strip's
// items at the rows answered.

#include "library/DesktopTrash.h"
#include "library/PictureList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct SDeleteResult {
    // The entries taken out, as they were numbered before (ascending).
    QList<qsizetype> removed;
    // The files that could not be moved to the trash; their entries stay.
    QStringList notTrashed;
};

struct SUndoResult {
    // Where the entries brought back stand now (ascending).
    QList<qsizetype> restored;
    // The files that could not come back (their place taken, their trash entry gone or no
    // longer the file that went, its record naming another place); their entries stay out,
    // their files stay in the trash.
    QStringList notRestored;
};

class CPictureTrash {
public:
    // Moves the files of the entries at `rows` to the trash and takes out every entry that
    // names a file that went, also one not among `rows` (it would show a file that is not
    // there any more). An entry whose file was already gone is taken out with nothing to
    // trash. A deletion that took something out can be undone.
    SDeleteResult Delete(CPictureList& pictures, const QList<qsizetype>& rows);

    bool CanUndo() const { return !m_deletions.isEmpty(); }
    // Undoes the last deletion not undone yet; nothing when there is none.
    SUndoResult Undo(CPictureList& pictures);

    // Forgets every deletion (their files stay in the trash).
    void Clear() { m_deletions.clear(); }

private:
    struct STrashedFile {
        QString path;
        std::optional<STrashEntry> inTrash;  // none: the file was gone already
    };
    struct SDeletion {
        QList<STrashedFile> files;
        // Every entry taken out, in ascending order of where it stood.
        QList<qsizetype> rows;
        QStringList paths;
    };
    static bool Restore(const STrashedFile& file);

    QList<SDeletion> m_deletions;
};
