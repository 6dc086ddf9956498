#pragma once
// The strip kept between runs: its pictures in their order and the current one, in the
// program's own state file. The file is always replaced whole (a crash leaves the old one
// or the new one), and reading it never fails the start: a missing, cut, corrupt or foreign
// file gives an empty strip.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The pictures of a document in their order and the current one.
struct SStripDocument {
    QStringList pictures;
    // The index of the current picture in `pictures`, or -1 when there is none.
    qsizetype current = -1;

    bool operator==(const SStripDocument&) const = default;
};

struct SStripState {
    QStringList pictures;
    // The index of the current picture in `pictures`, or -1 when there is none.
    qsizetype current = -1;
    // The document 新建文档 put aside, kept while the new one is still empty so that an undo
    // can bring it back whole; no pictures: none.
    SStripDocument putAside;

    bool operator==(const SStripState&) const = default;
};

// The document with the pictures whose files are gone left out (the current one too, when
// its file is gone).
SStripDocument WithoutGoneFiles(const SStripDocument& document);

QByteArray EncodeStripState(const SStripState& state);

// The state the bytes hold; empty when they are not a state file of this program (or one
// whose entries make no sense).
SStripState DecodeStripState(const QByteArray& bytes);

// The state kept at `path`, with the pictures whose files are gone left out of both
// documents.
SStripState LoadStripState(const QString& path);

// Replaces the state file whole; false when it could not be written.
bool SaveStripState(const QString& path, const SStripState& state);
