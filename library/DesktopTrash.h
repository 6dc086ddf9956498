#pragma once
// The desktop's trash by the freedesktop.org rules: the user's trash under the data folder
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) for files on its own device, and the
// trash at the top of another device's file system ($topdir/.Trash/$uid where the
// administrator made one, else $topdir/.Trash-$uid) for the rest; a file manager restores
// from either. A file is never copied across devices and never unlinked.
//
// Written here rather than left to Qt: Qt 6.4's move loops for ever when the record can't
// be created (a trash whose info folder is not writable, a name too long for the record's
// ending), and it keeps nothing by which an undo could tell its own file from a stranger's
// put in the trash later under the same name.

#include "library/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One file in the trash: where it lies, its record, and the entry itself as it lay there
// once moved (device, inode and change time tell it from a file trashed later under the
// same name, even one that got the same inode back). A link is trashed as the link, not
// what it names.
struct STrashEntry {
    QString file;
    QString info;
    CFileStamp identity;
};

// Moves the entry at `path` into the trash of its device; nothing, with the entry where it
// was, when that trash can't be made or written, or the entry can't be renamed into it.
std::optional<STrashEntry> MoveToDesktopTrash(const QString& path);

// Renames the trashed entry back to `path` and removes its record, only when the entry in
// the trash is the very one that was trashed (its stamp unchanged), its record still
// names `path`, and nothing stands at `path`. False, changing nothing, otherwise.
bool RestoreFromDesktopTrash(const STrashEntry& entry, const QString& path);

// The original path a trash record names, as bytes of the file system (absolute; a
// relative one is resolved against the folder that holds the trash); nothing when the
// record is no trash record.
std::optional<QByteArray> TrashedFromPath(const QString& infoFile);
