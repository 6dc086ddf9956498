#pragma once
// JPEG files of layouts Qt's writer never makes (4:4:4, CMYK, progressive of those),
// written with libjpeg itself, and the hand-made defects of lying headers and endless scans.

#include <QByteArray>
#include <QImage>
#include <QSize>

enum class EJpegLayout { Ycc420, Ycc444, Cmyk };

// `image` encoded by libjpeg at quality 90; CMYK is stored inverted, as Adobe's programs do.
QByteArray EncodeWithLibjpeg(const QImage& image, EJpegLayout layout, bool progressive);

// The JPEG with the size in its frame header (baseline or progressive) replaced.
QByteArray WithClaimedFrameSize(QByteArray jpeg, QSize claimed);

// The JPEG with its last scan repeated until it holds `scans` scans in all.
QByteArray WithLastScanRepeated(const QByteArray& jpeg, int scans);

// The number of start-of-scan markers, found by a plain search (the fixtures' data has no
// stray FF DA).
int CountScans(const QByteArray& jpeg);
