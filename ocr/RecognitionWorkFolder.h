#pragma once
// The private folder one recognition run gives the recognition program to write into:
// made afresh for the run, readable by the user alone, and removed with what it holds
// when the run is over. A result there can only be this run's, and nothing the program
// writes can reach a user's file or go through a link planted beside the picture.

#include <QString>
#include <QTemporaryDir>

class CRecognitionWorkFolder {
public:
    // Any thread. Made in the system's temporary folder.
    CRecognitionWorkFolder();
    CRecognitionWorkFolder(const CRecognitionWorkFolder&) = delete;
    CRecognitionWorkFolder& operator=(const CRecognitionWorkFolder&) = delete;

    bool IsValid() const { return m_folder.isValid(); }
    QString Path() const { return m_folder.path(); }
    // The base the program is told; it appends ".txt" itself.
    QString OutputBase() const;
    // Where the program's result is, once it has written one.
    QString ResultPath() const;
    // Removes the folder and what it holds now, before the run is reported as over.
    void Remove() { m_folder.remove(); }

private:
    QTemporaryDir m_folder;
};
