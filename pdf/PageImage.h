#pragma once
// A picture as a page's image: JPEG pictures keep their own bytes, every other kind is
// decoded and kept losslessly as its samples; and the page's size in points, from the
// picture's own density where it has a real one.

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

class CPictureReader;

// The density of a picture that tells none of its own (a JPEG without JFIF units, a BMP
// without pixels per metre): a page photographed whole by a 5-megapixel camera comes out
// close to A4.
inline constexpr double kFixedDotsPerInch = 200.0;

// Densities outside this range are taken for placeholders, not measurements.
inline constexpr double kMinimumRealDotsPerInch = 50.0;
inline constexpr double kMaximumRealDotsPerInch = 2400.0;

struct CPageImage {
    enum class EEncoding {
        Dct,      // the JPEG file's bytes, as they were
        Samples,  // 8-bit samples, row by row, without padding
    };
    EEncoding encoding = EEncoding::Samples;
    QSize size;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    // Adobe's CMYK JPEGs store their inks inverted.
    bool invertedCmyk = false;
    // Where the image's stream data lies, as it goes into the file.
    QString dataFile;
};

// The image of the picture that `reader` read, and in `data` its stream data (for a JPEG
// the file's own bytes); nothing when it is no picture or can't be decoded within the
// budget recognition decodes a picture within (RecognitionDecodeBytes).
std::optional<CPageImage> PageImageOf(const CPictureReader& reader, QByteArray& data);

// The density the picture's header gives in dots per inch, horizontally and vertically,
// when it is a real one (JFIF units of inches or centimetres, BMP pixels per metre, within
// the range above); nothing otherwise.
std::optional<QSizeF> RealDotsPerInch(const CPictureReader& reader);

// The page's size in points for the picture: its own density, else the fixed one.
QSizeF PageSizeInPoints(const CPictureReader& reader);
