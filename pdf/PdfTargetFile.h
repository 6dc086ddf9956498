#pragma once
// The finished PDF put at its target only once it is whole: the file is written without a
// name (O_TMPFILE) in the target's folder and given one only after it reached the disk, so
// a process killed while writing leaves nothing beside the target. A free target is
// claimed by that very link, which never replaces a name; a file already there is replaced
// by a rename of a short-lived temporary name, noted in the run's private folder so that a
// run killed between the two steps has it removed with its folder. Where the file system
// has no unnamed files, the temporary name is there from the start, noted the same way.

#include <QString>

#include <functional>

class CRecognitionWorkFolder;
class QIODevice;

// Whether a new file can be made where WritePdfTarget would make it: asked before any page
// is recognised, so the user isn't told only at the end. The probe has no name where the
// file system allows, so even a process killed meanwhile leaves none.
bool CanMakeFileBeside(const QString& target);

// Writes what `write` puts into the device handed to it as the new content of `target`
// (through a link there to the file it names, as a user's editor does; a replaced file
// keeps its permissions). Nothing changes at the target unless `write` answers true and
// the content reached the disk whole. `unnamed`: whether to write without a name where the
// file system allows (false tries the named way alone).
bool WritePdfTarget(const QString& target, CRecognitionWorkFolder& folder,
                    const std::function<bool(QIODevice&)>& write, bool unnamed = true);
