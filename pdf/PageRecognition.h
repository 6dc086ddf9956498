#pragma once
// The recognition program asked for the word boxes of one picture: started with an argument
// list and no shell, its input and output in the run's private folder.

#include <QByteArray>
#include <QString>

#include <atomic>

enum class EPageRecognition {
    Done,
    ProgramMissing,  // the program could not be started
    NoResult,        // it ended without writing its word list
    Stopped,
};

// Runs `program` on the picture file `image` in `language` (the language dialog's choice),
// writing its word list under `outputBase` ("<base>.tsv"), which is read into `tsv`. Waits
// for the program a short while at a time, so that raising `stop` kills it promptly.
EPageRecognition RecognizePage(const QString& program, const QString& image, const QString& outputBase,
                               int language, const std::atomic<bool>& stop, QByteArray& tsv);
