#pragma once
// How many of the cores this process may run on are idle now, measured rather than guessed
// from the load average: the load average counts the whole machine over the last minute,
// the export's own earlier runs included, where what counts is whether this process's
// cores have room at this moment.

#include <QByteArray>
#include <QList>

// The share of each of `cores` (processor numbers) that was idle between two readings of
// /proc/stat, summed, and rounded down to whole cores after a quarter core of slack; at
// least one. A core missing from either reading counts as busy.
int IdleCoresBetween(const QByteArray& before, const QByteArray& after, const QList<int>& cores);

// The same over a short sample of the cores of this thread's affinity; all of them when the
// system's counters can't be read.
int IdleCoresNow();
