#pragma once
// JPEG pictures decoded through libjpeg, at reduced size where that is enough (the DCT
// scaling of the decoder: eighths of the full size), and only when what the decode holds
// at once stays within a budget. libjpeg itself keeps the coefficients of the whole
// picture when its scans are progressive or carry one component each, whatever size the
// output has: that store is counted for every colour layout, besides the output itself.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

struct JpegLayout {
    QSize size;
    // The DCT coefficients of every component, as libjpeg stores them for the whole picture.
    qint64 coefficientBytes = 0;
    // Decoding holds that whole store (progressive scans, or scans of single components).
    bool holdsAllCoefficients = false;
    // The block of pixels that a transform on the coefficients moves whole (one 8 × 8 block
    // of a single component, else the MCU of the largest sampling factors).
    QSize mcuSize;
};

// The layout told by the headers up to the first scan, or nothing when they can't be read.
std::optional<JpegLayout> ReadJpegLayout(const QByteArray& bytes);

// What a decode to `outputSize` holds at once: the coefficient store when decoding needs
// it, the output pixels and the decoder's row buffers.
qint64 JpegDecodeBytes(const JpegLayout& layout, QSize outputSize);

// The picture as an opaque RGB32 image, decoded at the smallest eighth of its size that is
// at least `atLeast` in both directions (full size when `atLeast` is empty or larger);
// null when the data can't be decoded or the decode would hold more than `budgetBytes`,
// counting `outputCopies` images of the output's size (a caller that transforms it holds two).
QImage DecodeJpeg(const QByteArray& bytes, QSize atLeast, qint64 budgetBytes, int outputCopies = 1);
