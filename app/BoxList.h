#pragma once
// The pictures a box names, one a line, never more lines than a screen holds: a batch of
// hundreds that failed would make a box taller than any screen, its button out of reach.

#include <QString>
#include <QStringList>

// The most lines a box lists (a long path wraps to two or three); the rest are counted on
// one line after them.
inline constexpr int kMostBoxLines = 10;

// `header`, then the lines, at most kMostBoxLines of them and then how many were left out.
QString BoxList(const QString& header, const QStringList& lines);
