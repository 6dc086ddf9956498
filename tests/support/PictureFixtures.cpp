/*
 * Makes encoded test pictures in memory and reads pictures back to check them. An image is drawn
 * pixel by pixel, turned into bytes by Qt's writers, and those bytes can then go through functions
 * that return an altered copy with a header field overwritten or an extra segment inserted. The
 * results are plain byte arrays, so alterations can be chained before they are written to disk. An
 * encoding that fails ends the program, so callers get no error to handle.
 */
#include "PictureFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

namespace {

constexpr int kJpegQuality = 90;
// The grid's channels are 0, 128 or 255, at least 127 apart, so ranges of 48 either side of them
// never overlap and a pixel can't pass for two cells.
constexpr int kColourTolerance = 48;  // JPEG and smooth scaling move a flat cell's colour a little

// Row by row from the top left: column 2 of row 1 is entry 1 * 3 + 2 = 5, magenta.
const std::array<QColor, kGridCells* kGridCells> kGridColours = {
    QColor(255, 0, 0),   QColor(0, 255, 0),     QColor(0, 0, 255), QColor(255, 255, 0),   QColor(0, 255, 255),
    QColor(255, 0, 255), QColor(255, 255, 255), QColor(0, 0, 0),   QColor(128, 128, 128),
};

constexpr quint8 kMarkerPrefix = 0xFF;
constexpr quint8 kBaselineFrame = 0xC0;
constexpr int kFrameHeightOffset = 5;  // from the marker: FF C0, length (2), precision (1)
constexpr int kFrameWidthOffset = 7;
constexpr quint8 kApp1 = 0xE1;
constexpr int kStartOfImageSize = 2;

QByteArray Encode(const QImage& image, const QByteArray& format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(kJpegQuality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot encode a %s fixture: %s", format.constData(), qPrintable(writer.errorString()));
    return bytes;
}

bool IsNear(QRgb actual, const QColor& expected)
{
    return qAbs(qRed(actual) - expected.red()) <= kColourTolerance &&
           qAbs(qGreen(actual) - expected.green()) <= kColourTolerance &&
           qAbs(qBlue(actual) - expected.blue()) <= kColourTolerance;
}

// Overwrites two bytes that must already exist, high byte first: 300 becomes 01 2C. Bits above the
// low sixteen are dropped.
void PutBigEndian16(QByteArray& bytes, qsizetype at, int value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

}  // namespace

QColor GridColour(int column, int row)
{
    return kGridColours[row * kGridCells + column];
}

QImage ColourGrid(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Multiplying before dividing spreads the remainder over the cells: at 100 pixels they
        // start at 0, 34 and 67.
        const int row = y * kGridCells / size.height();
        for (int x = 0; x < size.width(); ++x)
            line[x] = GridColour(x * kGridCells / size.width(), row).rgb();
    }
    return image;
}

bool ShowsWholeColourGrid(const QImage& image, QString* mismatch)
{
    for (int row = 0; row < kGridCells; ++row) {
        for (int column = 0; column < kGridCells; ++column) {
            // The middle of the cell in whole numbers: at a width of 100 the columns are sampled
            // at 16, 50 and 83, far from the borders where scaling and JPEG blend neighbouring
            // colours.
            const int x = (2 * column + 1) * image.width() / (2 * kGridCells);
            const int y = (2 * row + 1) * image.height() / (2 * kGridCells);
            const QRgb actual = image.pixel(x, y);
            if (!IsNear(actual, GridColour(column, row))) {
                *mismatch = QStringLiteral("cell %1,%2 at %3,%4 is %5, expected %6")
                                .arg(column)
                                .arg(row)
                                .arg(x)
                                .arg(y)
                                .arg(QColor(actual).name(), GridColour(column, row).name());
                return false;
            }
        }
    }
    return true;
}

QByteArray EncodeJpeg(const QImage& image, bool progressive)
{
    return Encode(image, "jpeg", progressive);
}

QByteArray EncodeBmp(const QImage& image)
{
    return Encode(image, "bmp");
}

QByteArray NoisyJpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Seeded by the size alone, so the same size gives the same noise in every run.
    QRandomGenerator random(size.width() * 31 + size.height());
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    return EncodeJpeg(image);
}

// Patches the first baseline frame header found. A progressive JPEG has a different frame marker
// and ends the program here. Claim the size before adding a preview, since a baseline preview's
// own header would come first and be patched instead.
QByteArray WithClaimedJpegSize(QByteArray jpeg, int width, int height)
{
    const char frameMarker[] = {char(kMarkerPrefix), char(kBaselineFrame)};
    const qsizetype frame = jpeg.indexOf(QByteArrayView(frameMarker, sizeof frameMarker));
    if (frame < 0)
        qFatal("the JPEG fixture has no baseline frame header");
    PutBigEndian16(jpeg, frame + kFrameHeightOffset, height);
    PutBigEndian16(jpeg, frame + kFrameWidthOffset, width);
    return jpeg;
}

namespace {

// An APP1 segment of the Exif name and `data`, right after the JPEG's start.
QByteArray WithExifSegment(const QByteArray& jpeg, const QByteArray& data)
{
    // The length is given because the name ends in two zero bytes, which a plain C string would
    // lose.
    const QByteArray body = QByteArray("Exif\0\0", 6) + data;
    const int lengthFieldSize = 2;
    QByteArray segment;
    segment.append(char(kMarkerPrefix)).append(char(kApp1));
    segment.append(2, '\0');
    // A segment's length counts its own two bytes but not the marker, so a body of 50 bytes is
    // stored as 52. The field has 16 bits, which limits the body to 65533 bytes.
    PutBigEndian16(segment, 2, int(body.size()) + lengthFieldSize);
    segment.append(body);
    return jpeg.left(kStartOfImageSize) + segment + jpeg.mid(kStartOfImageSize);
}

}  // namespace

QByteArray WithEmbeddedPreview(const QByteArray& jpeg, const QByteArray& preview)
{
    // An Exif name followed by no valid Exif directory: decoders skip it, as they skip
    // every application segment they do not understand.
    return WithExifSegment(jpeg, preview);
}

namespace {

void PutTiff16(QByteArray& bytes, quint16 value, bool bigEndian)
{
    const char high = char(value >> 8);
    const char low = char(value & 0xFF);
    bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
}

// The order of the two halves has to follow the byte order too: 8 is written as 00 00 00 08 or as
// 08 00 00 00.
void PutTiff32(QByteArray& bytes, quint32 value, bool bigEndian)
{
    PutTiff16(bytes, quint16(bigEndian ? value >> 16 : value & 0xFFFF), bigEndian);
    PutTiff16(bytes, quint16(bigEndian ? value & 0xFFFF : value >> 16), bigEndian);
}

}  // namespace

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian)
{
    // As a phone writes it: a TIFF header, then the first image's directory with the
    // maker's name (its text stored after the directory) and the orientation.
    const QByteArray maker("Phone\0", 6);
    const quint32 directory = 8;
    const quint16 entries = 2;
    // Offsets count from the start of the TIFF header: 8 + 2 + 2 * 12 + 4 = 38, the first byte
    // after the directory. It must change with the number of entries.
    const quint32 makerText = directory + 2 + entries * 12 + 4;
    QByteArray tiff = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    PutTiff32(tiff, directory, bigEndian);
    PutTiff16(tiff, entries, bigEndian);
    PutTiff16(tiff, 0x010F, bigEndian);  // Make, ASCII
    PutTiff16(tiff, 2, bigEndian);
    PutTiff32(tiff, quint32(maker.size()), bigEndian);
    // Six bytes of text don't fit an entry's four-byte value field, so the field holds their
    // offset.
    PutTiff32(tiff, makerText, bigEndian);
    PutTiff16(tiff, 0x0112, bigEndian);  // Orientation, SHORT
    PutTiff16(tiff, 3, bigEndian);
    PutTiff32(tiff, 1, bigEndian);
    // A SHORT sits in the first two bytes of the value field in either byte order, with padding
    // after it. Written as one 32-bit number, it would land in the last two in big-endian data.
    PutTiff16(tiff, quint16(orientation), bigEndian);
    PutTiff16(tiff, 0, bigEndian);
    PutTiff32(tiff, 0, bigEndian);  // no next directory
    tiff += maker;
    return WithExifSegment(jpeg, tiff);
}

// Writes the low byte first: 300 in two bytes becomes 2C 01. The whole field must lie within the
// array.
QByteArray WithBmpField(QByteArray bmp, int offset, int byteCount, quint32 value)
{
    for (int i = 0; i < byteCount; ++i)
        bmp[offset + i] = char((value >> (8 * i)) & 0xFF);
    return bmp;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QFile keeps what it is given in a buffer: the flush tells whether it reached the file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

timespec ModifiedTime(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

bool SetModifiedTime(const QString& path, const timespec& modified)
{
    // The access time comes first and the modification time second; both are set to the given
    // time, to the nanosecond.
    const timespec times[2] = {modified, modified};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}
