#pragma once
// Masks of a drawn document's parts (Grayscale8, 255 where set) and the few operations on
// them that its fixtures need.

#include <QImage>
#include <QSize>

namespace documenttest {

QImage BlankMask(QSize size);

// Grows the set part of a mask by `reach` pixels each way (a square's maximum).
QImage Grown(const QImage& mask, int reach);

// Shrinks the set part of a mask by `reach` pixels each way.
QImage Shrunk(const QImage& mask, int reach);

QImage Inverted(QImage mask);

// Where `first` is set and `second` is not.
QImage Without(const QImage& first, const QImage& second);

}  // namespace documenttest
