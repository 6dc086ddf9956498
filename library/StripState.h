#pragma once
// The strip kept between runs: its pictures in their order and the current one, in the
// program's own state file. The file is always replaced whole (a crash leaves the old one
// or the new one), and reading it never fails the start: a missing, cut, corrupt or foreign
// file gives an empty strip.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct SStripState {
    QStringList pictures;
    // The index of the current picture in `pictures`, or -1 when there is none.
    qsizetype current = -1;

    bool operator==(const SStripState&) const = default;
};

QByteArray EncodeStripState(const SStripState& state);

// The state the bytes hold; empty when they are not a state file of this program (or one
// whose entries make no sense).
SStripState DecodeStripState(const QByteArray& bytes);

// The state kept at `path`, with the pictures whose files are gone left out (the current
// one too, when its file is gone).
SStripState LoadStripState(const QString& path);

// Replaces the state file whole; false when it could not be written.
bool SaveStripState(const QString& path, const SStripState& state);
