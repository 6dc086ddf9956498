#pragma once
// One searchable PDF from a list of pictures: each picture read through the picture reader,
// recognised by the recognition program for its word boxes, and made a page with its
// image and an invisible text layer; the file written whole or not at all.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Where the glyphless font lies that the recognition program ships for text layers.
QString GlyphlessFontPath();

struct CPdfExportRequest {
    QString program;  // the recognition program
    QStringList pictures;
    int language = 0;  // the language dialog's choice, for pictures not recognised before
    // The record of recognition's results (ocr/ResultRecord.h): a picture recognised before
    // is read in the language it was recognised in. Empty: every picture in `language`.
    QString record;
    // The cores to spread the pages over; 0: those this process may run on.
    int cores = 0;
    QString target;  // the PDF file to write
    QString font = GlyphlessFontPath();
};

enum class EPdfExportStatus {
    Saved,
    Stopped,
    ProgramMissing,     // the recognition program could not be started
    ProgramFailed,      // it ended without a result
    FontMissing,        // the glyphless font could not be read
    WriterMissing,      // the PDF writer module could not be loaded
    TargetNotWritable,  // no file can be made at the target
    WriteFailed,        // the file could not be written whole (a full disk)
};

struct CPdfExportResult {
    EPdfExportStatus status = EPdfExportStatus::Stopped;
    // The pictures that could not be read: each became a page without text (a blank one of
    // the fixed size, so the page count still matches the pictures).
    QStringList unreadable;
};

// Runs the whole export on the calling thread. `pageDone(n)` is called once the n-th page is
// ready (1-based). Raising `stop` ends the run soon, killing a running recognition program;
// the result is then Stopped. Whatever the result, nothing but a finished file is left at
// the target (a file already there stays as it was unless the new one replaced it) and the
// run's private folder is gone.
CPdfExportResult ExportSearchablePdf(const CPdfExportRequest& request, const std::atomic<bool>& stop,
                                     const std::function<void(int)>& pageDone = {});
