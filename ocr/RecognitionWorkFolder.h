#pragma once
// The private folder one recognition run (or one PDF export) gives the recognition program
// to work in: made afresh for the run, readable by the user alone, and removed with what it
// holds when the run is over. A result there can only be this run's, and nothing the
// program writes can reach a user's file or go through a link planted beside the picture.
//
// A process killed outright (SIGKILL, a crash) can't remove its folder, which may hold
// copies of the user's pictures. So the folder's name carries the process id, the process
// holds a lock on the folder for as long as it lives, and the next run of any copy of the
// program removes the folders whose owner is gone (RemoveAbandonedWorkFolders).

#include <QString>
#include <QTemporaryDir>

// The kinds of run, each with a name of its own in the temporary folder.
inline constexpr char kRecognitionFolderKind[] = "recognition";
inline constexpr char kPdfExportFolderKind[] = "pdf";

class CRecognitionWorkFolder {
public:
    // Any thread. Made in the system's temporary folder, named after `kind` and this
    // process, and locked until it is removed. Folders that killed runs left are removed
    // first.
    explicit CRecognitionWorkFolder(const char* kind = kRecognitionFolderKind);
    ~CRecognitionWorkFolder();
    CRecognitionWorkFolder(const CRecognitionWorkFolder&) = delete;
    CRecognitionWorkFolder& operator=(const CRecognitionWorkFolder&) = delete;

    // The folder was made (the lock is a safeguard only: a file system without locks
    // still has the owner's process id to protect a live folder).
    bool IsValid() const { return m_folder.isValid(); }
    QString Path() const { return m_folder.path(); }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }
    // The base the program is told; it appends ".txt" itself.
    QString OutputBase() const;
    // Where the program's result is, once it has written one.
    QString ResultPath() const;

    // Notes a temporary file the run made outside the folder (beside a target), so that a
    // run killed before it could remove it has it removed with its folder. Only a name of
    // the temporary files' pattern (`~` and eight hexadecimal digits, ".tmp") is ever
    // removed that way. An empty path clears the note.
    bool NoteOutsideFile(const QString& path);

    // Removes the folder and what it holds now, before the run is reported as over.
    void Remove();

private:
    QTemporaryDir m_folder;
    int m_lock = -1;
};

// Removes every work folder in the system's temporary folder that belongs to this user and
// to a process that has ended (its id is gone and it holds no lock on it), with the outside
// temporary file each one notes. Folders of live runs, also of other copies of the
// program, stay. Any thread.
void RemoveAbandonedWorkFolders();
