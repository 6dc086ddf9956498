#pragma once
// How a picture is meant to be shown. A phone stores a portrait photo as the sensor lay
// (sideways) and says in its Exif data how to turn it (orientation 6: a quarter turn
// clockwise); every reader here shows and hands on the picture so turned. The camera's
// stills carry no such tag.
//
// The eight orientations are the eight ways of turning and mirroring a picture by quarter
// turns, the same eight that a lossless transform of a JPEG's coefficients can make: one
// table maps each onto the other.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// The transforms of a picture by quarter turns and mirrors, numbered as TurboJPEG's
// transform operations are (TJXOP_*), so one value serves the pixels and the coefficients.
enum class EPictureTransform {
    None = 0,
    MirrorLeftRight = 1,
    MirrorTopBottom = 2,
    Transpose = 3,   // across the diagonal from top left to bottom right
    Transverse = 4,  // across the other diagonal
    Clockwise = 5,
    HalfTurn = 6,
    CounterClockwise = 7,
};

// What shows the picture upright, for the Exif orientation in the JPEG's bytes; None when
// it has none, or an orientation that means nothing (0, 9 and on).
EPictureTransform ExifOrientationTransform(const QByteArray& jpeg);

// The JPEG with its Exif orientation said to be upright (1), every other byte as it was;
// the bytes unchanged when they hold no orientation.
QByteArray WithUprightExifOrientation(QByteArray jpeg);

// `second` done after `first`, as one transform.
EPictureTransform Then(EPictureTransform first, EPictureTransform second);

// True when the transform exchanges width and height.
bool SwapsAxes(EPictureTransform transform);
QSize TransformedSize(QSize size, EPictureTransform transform);

// The image transformed; no pixel is interpolated.
QImage TransformedImage(const QImage& image, EPictureTransform transform);

// True when a transform of a JPEG of `size` on its coefficients, in MCUs of `mcu`, keeps
// every pixel: the edges of MCUs it moves to the top or the left hold whole ones.
bool IsPerfectOnCoefficients(EPictureTransform transform, QSize size, QSize mcu);
