/*
 * Encodes a QImage into a JPEG byte array with libjpeg, then edits such bytes to make broken
 * variants. Encoding turns the image into 32-bit rows and feeds them to the compressor one at a
 * time, writing to memory. The editing functions do not parse the JPEG: they find markers by byte
 * search, and stop the test program through qFatal when a marker they need is absent.
 */
#include "LibjpegFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kQuality = 90;
const QByteArray kStartOfScan("\xFF\xDA", 2);
const QByteArray kEndOfImage("\xFF\xD9", 2);
// In FF C0 00 11 08 HH HH WW WW the height starts at byte 5 and the width at byte 7.
constexpr int kFrameHeightOffset = 5;  // from the marker: FF Cx, length (2), precision (1)
constexpr int kFrameWidthOffset = 7;

std::vector<JSAMPLE> Row(const QImage& image, int y, EJpegLayout layout)
{
    // The cast holds only for 32-bit pixels, which is why the caller converts to Format_RGB32
    // first.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::vector<JSAMPLE> row;
    for (int x = 0; x < image.width(); ++x) {
        row.push_back(JSAMPLE(qRed(line[x])));
        row.push_back(JSAMPLE(qGreen(line[x])));
        row.push_back(JSAMPLE(qBlue(line[x])));
        if (layout == EJpegLayout::Cmyk)
            row.push_back(255);  // inverted: no black at all
    }
    return row;
}

// Writes the high byte first: 300 becomes 01 2C. The value must fit in 16 bits, and both positions
// must exist already.
void PutBigEndian16(QByteArray& bytes, qsizetype at, int value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

}  // namespace

QByteArray EncodeWithLibjpeg(const QImage& source, EJpegLayout layout, bool progressive)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct object{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    object.err = jpeg_std_error(&errors);  // a fixture that can't be made ends the test
    jpeg_create_compress(&object);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and the caller has to
    // free it.
    jpeg_mem_dest(&object, &bytes, &size);
    object.image_width = JDIMENSION(image.width());
    object.image_height = JDIMENSION(image.height());
    object.input_components = layout == EJpegLayout::Cmyk ? 4 : 3;
    object.in_color_space = layout == EJpegLayout::Cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so that is set before, and the quality, sampling and
    // progression changes come after.
    jpeg_set_defaults(&object);
    jpeg_set_quality(&object, kQuality, TRUE);
    // By default libjpeg halves the colour of RGB input both ways, which is 4:2:0. Factors of 1
    // for each component keep it at full size.
    if (layout != EJpegLayout::Ycc420) {
        for (int i = 0; i < object.num_components; ++i)
            object.comp_info[i].h_samp_factor = object.comp_info[i].v_samp_factor = 1;
    }
    if (progressive)
        jpeg_simple_progression(&object);
    jpeg_start_compress(&object, TRUE);
    for (int y = 0; y < image.height(); ++y) {
        std::vector<JSAMPLE> row = Row(image, y, layout);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&object, rows, 1);
    }
    jpeg_finish_compress(&object);
    jpeg_destroy_compress(&object);
    // The bytes are copied before the free, since jpeg_destroy_compress leaves the output buffer
    // to the caller.
    const QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(size));
    std::free(bytes);
    return result;
}

QByteArray WithClaimedFrameSize(QByteArray jpeg, QSize claimed)
{
    for (const char kind : {'\xC0', '\xC1', '\xC2'}) {
        const qsizetype frame = jpeg.indexOf(QByteArray("\xFF", 1) + kind);
        if (frame < 0)
            continue;
        PutBigEndian16(jpeg, frame + kFrameHeightOffset, claimed.height());
        PutBigEndian16(jpeg, frame + kFrameWidthOffset, claimed.width());
        return jpeg;
    }
    qFatal("the JPEG fixture has no frame header");
}

QByteArray WithLastScanRepeated(const QByteArray& jpeg, int scans)
{
    const qsizetype last = jpeg.lastIndexOf(kStartOfScan);
    const qsizetype end = jpeg.lastIndexOf(kEndOfImage);
    if (last < 0 || end < last)
        qFatal("the JPEG fixture has no last scan");
    const QByteArray scan = jpeg.mid(last, end - last);
    QByteArray repeated = jpeg.left(end);
    // Counting starts at the scans already there: with 3 present and 5 wanted, two copies are
    // added. A file with enough scans gains none.
    for (int i = CountScans(jpeg); i < scans; ++i)
        repeated += scan;
    return repeated + kEndOfImage;
}

int CountScans(const QByteArray& jpeg)
{
    return int(jpeg.count(kStartOfScan));
}
