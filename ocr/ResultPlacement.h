#pragma once
// Putting the recognition program's result, written in a private folder, at its name beside
// the picture. The name may hold anything a user's folder can: the user's own notes, a
// link planted to make us write elsewhere, a folder. So what lies there is looked at
// first, and the result only ever arrives there whole, by a rename that replaces the name
// itself and never writes through a link.

#include <QString>

class CResultRecord;

enum class EResultTarget {
    Free,            // nothing lies at the name
    EarlierResult,   // our own earlier result of the same picture, untouched since
    OtherFile,       // a regular file that may be the user's: ask before replacing it
    NotRegularFile,  // a link, a folder, a FIFO or a device: never replaced
};

// Any thread.
EResultTarget ExamineResultTarget(const QString& target, const QString& picture, const CResultRecord& record);

enum class EResultPlaced {
    Placed,
    TargetTaken,     // a file came to the name meanwhile, and `replace` was not given
    NotRegularFile,  // a link or other non-regular file lies at the name
    Failed,          // the copy could not be written whole (folder not writable, disk full)
};

// Any thread. Copies `from` into a new file of a short name in the target's folder, takes
// it to the disk, and renames it to `target`: over a regular file there only when `replace`
// is given, and then with that file's permissions. Whatever fails, the new file is removed and `target` is left as it was.
EResultPlaced PlaceResultFile(const QString& from, const QString& target, bool replace);
