// The still writer, judged by what a decoder finds in the files it writes.

#include "JpegReader.h"
#include "RecordingModalSeam.h"
#include "TestFrames.h"

#include "jpeg/JpegFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>

#include <sys/resource.h>

#include <jpeglib.h>

namespace {

// 0xC4, 0xC8 and 0xCC lie among the frame codes 0xC0 to 0xCF but start no frame, so the search for
// other frame types has to skip them.
constexpr int kSof0 = 0xC0, kDht = 0xC4, kJpgExtension = 0xC8, kDac = 0xCC, kSoi = 0xD8, kSos = 0xDA,
              kDqt = 0xDB, kDri = 0xDD, kApp0 = 0xE0;
constexpr int kStillQuality = 75;

// What m_strLastError holds while no failure has stored a text in it. Fatal library errors leave
// it like this too, since they are reported in a message box.
const QString kNoError = QStringLiteral("No Error");
// libjpeg's wording for any short write, so the tests expect it from a full device and from an
// exceeded file size limit alike.
const QString kDiskFull = QStringLiteral("Output file write error --- out of disk space?");
// This Linux device opens normally but fails each write with ENOSPC, which brings on the error
// after the file has been opened.
const QString kFullDevice = QStringLiteral("/dev/full");

// The luminance quantisation table published with the JPEG standard (its Annex K),
// row by row.
constexpr std::array<int, 64> kStandardLuminanceTable = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

// Numbers of codes of length 1..16 in the standard Huffman tables of the same Annex.
using CodeCounts = std::array<int, 16>;
// Each DC table adds up to 12 codes; here 1 + 5 + 6 × 1.
constexpr CodeCounts kStandardDcLuminance = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr CodeCounts kStandardDcChrominance = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Each AC table adds up to 162 codes. Tables optimised for one picture would normally have other
// counts, which is what makes these a useful fingerprint.
constexpr CodeCounts kStandardAcLuminance = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr CodeCounts kStandardAcChrominance = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};

// The IJG scaling of the standard table for a quality, limited to baseline's 8-bit entries.
std::array<int, 64> ScaledLuminanceTable(int quality)
{
    // The clamp comes first because a quality of 0 would otherwise divide by zero below.
    quality = std::clamp(quality, 1, 100);
    // Quality 25 gives 200 percent, 50 gives 100 and leaves the table unchanged, 75 gives 50, and
    // 100 gives 0.
    const int percent = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 64> table{};
    // Adding 50 rounds to the nearest whole number. At quality 75 the first entry is (16 × 50 +
    // 50) / 100 = 8. At quality 1 it would be 800 and is held at 255; at quality 100 it would be 0
    // and is raised to 1, as a quantiser divides by it.
    for (int i = 0; i < 64; ++i)
        table[i] = std::clamp((kStandardLuminanceTable[i] * percent + 50) / 100, 1, 255);
    return table;
}

// A file that can't be opened reads as empty, so the caller's own checks on the bytes have to
// catch it.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A frame with detail in it, so that the file is far larger than a few kilobytes.
std::vector<unsigned char> NoisyFrame(quint32 width, quint32 height)
{
    // The noise covers the padding bytes as well as the pixels.
    std::vector<unsigned char> frame(std::size_t(BitmapStride(width)) * height);
    // The fixed seed gives the same frame on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::generate(frame.begin(), frame.end(), [&] { return static_cast<unsigned char>(random()); });
    return frame;
}

// Lowers this process's file size limit for its lifetime; a write past it fails with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because its default action would end the test
    // process at the first write past the limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit changes. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores in reverse order: the limit goes back up before the signal gets its old handler, so
    // a write in between can't end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // False when the system refused the new limit. A test must check this first, or it would run
    // with the old limit and prove nothing.
    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};

}  // namespace

// Lets QTest::addColumn and QFETCH carry an Rgb. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Rgb)

class TestJpegFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row, not once per function. A slot ending in
    // _data supplies the rows for the slot of the same name without the ending.
    void init();
    void cleanup();

    void headersAreBaselineJfif_data();
    void headersAreBaselineJfif();
    void qualityScalesTheStandardTable_data();
    void qualityScalesTheStandardTable();

    void packRowsDropsThePadding_data();
    void packRowsDropsThePadding();
    void flipRowsMirrorsAroundTheMiddle_data();
    void flipRowsMirrorsAroundTheMiddle();
    void swapRedBlueTouchesOnlyThePixels_data();
    void swapRedBlueTouchesOnlyThePixels();
    void helpersRefuseWhatTheyCannotUse();

    void framesDecodeTopDownInTheirColours_data();
    void framesDecodeTopDownInTheirColours();
    void greyscaleTruncatesTheLuminance_data();
    void greyscaleTruncatesTheLuminance();
    void writesTheFileThePathNames_data();
    void writesTheFileThePathNames();

    void missingInputFailsWithoutText_data();
    void missingInputFailsWithoutText();
    void unopenableFileNamesThePath_data();
    void unopenableFileNamesThePath();
    void allocationFailures_data();
    void allocationFailures();
    void libraryFatalErrorShowsItsTextAndFails_data();
    void libraryFatalErrorShowsItsTextAndFails();
    void partlyWrittenFileIsClosedAndKept();
    void libraryWarningShowsAPlainBox();

private:
    QString pathFor(const QString& name) const { return m_folder->filePath(name); }

    // Held by pointer so that init can replace the folder and the seam for each row.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RecordingModalSeam> m_seam;  // no real box may block a test
};

// A new folder per row means that a check for a missing file can't be misled by an earlier row,
// and a new seam starts with no recorded boxes.
void TestJpegFile::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_seam = std::make_unique<RecordingModalSeam>();
}

// Runs after a failed test too. Destroying the QTemporaryDir removes the folder and the files
// written there.
void TestJpegFile::cleanup()
{
    m_seam.reset();
    m_folder.reset();
}

// ---- headers ------------------------------------------------------------------------

void TestJpegFile::headersAreBaselineJfif_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("colourSpace");
    QTest::addColumn<QList<SamplingFactors>>("sampling");

    // Factors of 2 × 2 against 1 × 1 store one chrominance sample for each 2 × 2 pixels, so a
    // colour block covers 16 × 16 pixels.
    QTest::newRow("colour") << 1 << int(JCS_YCbCr) << QList<SamplingFactors>{{2, 2}, {1, 1}, {1, 1}};
    QTest::newRow("greyscale") << 0 << int(JCS_GRAYSCALE) << QList<SamplingFactors>{{1, 1}};
}

// Looks at the same bytes twice: first as raw segments, for marker order and counts that the
// decoded record doesn't hold, then through the decoder, for the meaning of the tables and the
// frame.
void TestJpegFile::headersAreBaselineJfif()
{
    QFETCH(int, colour);
    QFETCH(int, colourSpace);
    QFETCH(QList<SamplingFactors>, sampling);

    // Neither 40 nor 24 is a multiple of 16, so the size checks at the end also show that the
    // filler of incomplete blocks isn't counted as picture.
    const auto frame = NoisyFrame(40, 24);
    const QString path = pathFor(QStringLiteral("still.jpg"));
    JpegFile writer;
    QCOMPARE(writer.WriteFrame(path, frame.data(), colour, kStillQuality, 40, 24), 1);

    const QByteArray bytes = ReadAll(path);
    const QList<int> markers = MarkersUpToScan(bytes);
    // The test for an empty list has to come first, since first() and last() need an element.
    QVERIFY2(!markers.isEmpty() && markers.first() == kSoi && markers.last() == kSos,
             "the file must run from SOI to a scan");
    // JFIF wants its APP0 segment directly after SOI.
    QCOMPARE(markers.at(1), kApp0);
    QCOMPARE(markers.count(kSof0), 1);
    QCOMPARE(markers.count(kSos), 1);
    QVERIFY2(markers.count(kDht) >= 1 && markers.count(kDqt) >= 1, "tables are written");
    QCOMPARE(markers.count(kDri), 0);
    // The other frame codes announce extended, progressive, lossless or arithmetic coding, which a
    // baseline decoder need not handle.
    for (int sofN = 0xC1; sofN <= 0xCF; ++sofN) {
        if (sofN != kDht && sofN != kJpgExtension && sofN != kDac)
            QVERIFY2(!markers.contains(sofN), qPrintable(QStringLiteral("frame 0x%1").arg(sofN, 0, 16)));
    }
    // JFIF 1.x with no density unit, density 1 × 1 and no thumbnail.
    const QByteArray jfif = SegmentPayload(bytes, kApp0);
    // The explicit length takes in the zero byte that ends the identifier, which a plain string
    // comparison would drop.
    QCOMPARE(jfif.left(5), QByteArray("JFIF\0", 5));
    QCOMPARE(int(jfif.at(5)), 1);
    // Starts at 7 to pass over the minor version in byte 6. The seven bytes are the unit, two
    // bytes for each density and two for the thumbnail size; as mid(7) runs to the end, the
    // payload is also pinned to 14 bytes.
    QCOMPARE(jfif.mid(7), QByteArray("\0\0\1\0\1\0\0", 7));

    const DecodedJpeg decoded = DecodeJpeg(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QVERIFY(!decoded.progressive);
    QVERIFY(!decoded.arithmetic);
    QCOMPARE(decoded.restartInterval, 0u);
    QVERIFY(decoded.jfif);
    QCOMPARE(decoded.densityUnit, 0);
    QCOMPARE(decoded.xDensity, 1);
    QCOMPARE(decoded.yDensity, 1);
    QCOMPARE(decoded.colourSpace, colourSpace);
    QCOMPARE(decoded.sampling, sampling);
    QCOMPARE(decoded.luminanceQuant, ScaledLuminanceTable(kStillQuality));
    // Standard tables, not ones optimised for this picture.
    QCOMPARE(decoded.dcCodeCounts[0], kStandardDcLuminance);
    QCOMPARE(decoded.acCodeCounts[0], kStandardAcLuminance);
    // A greyscale picture has one component and needs no chrominance tables, so the second slot is
    // compared for colour only.
    if (colour) {
        QCOMPARE(decoded.dcCodeCounts[1], kStandardDcChrominance);
        QCOMPARE(decoded.acCodeCounts[1], kStandardAcChrominance);
    }
    QCOMPARE(decoded.width, 40);
    QCOMPARE(decoded.height, 24);
}

void TestJpegFile::qualityScalesTheStandardTable_data()
{
    // `quality` is what the writer is given and `writtenAs` the quality whose table must appear in
    // the file. They differ only outside 1 to 100, where the writer is expected to clamp.
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("writtenAs");

    QTest::newRow("0 is written as 1") << 0 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("25") << 25 << 25;
    // The two branches of the scaling formula meet here, and the standard table has to come out
    // unscaled.
    QTest::newRow("50") << 50 << 50;
    QTest::newRow("75, the stills' quality") << 75 << 75;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("150 is written as 100") << 150 << 100;
    QTest::newRow("negative is written as 1") << -20 << 1;
}

void TestJpegFile::qualityScalesTheStandardTable()
{
    QFETCH(int, quality);
    QFETCH(int, writtenAs);

    // One 16 × 16 block is enough, because only the tables are examined and they don't depend on
    // the picture.
    const auto frame = NoisyFrame(16, 16);
    const QString path = pathFor(QStringLiteral("quality.jpg"));
    JpegFile writer;
    QCOMPARE(writer.WriteFrame(path, frame.data(), 1, quality, 16, 16), 1);

    const QByteArray bytes = ReadAll(path);
    const DecodedJpeg decoded = DecodeJpeg(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    // Even at quality 1 the entries stay within 8 bits, so the frame stays baseline.
    QVERIFY(MarkersUpToScan(bytes).contains(kSof0));
    QCOMPARE(decoded.luminanceQuant, ScaledLuminanceTable(writtenAs));
}

// ---- the three passes over the copy ------------------------------------------------

void TestJpegFile::packRowsDropsThePadding_data()
{
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("stride");

    // (1923 + 3) / 4 × 4 = 1924, so each row ends in one padding byte.
    QTest::newRow("641 wide: 1923 bytes padded to 1924") << 641u << 1924u;
    QTest::newRow("640 wide: no padding") << 640u << 1920u;
    QTest::newRow("1 wide: 3 bytes padded to 4") << 1u << 4u;
}

void TestJpegFile::packRowsDropsThePadding()
{
    QFETCH(quint32, width);
    QFETCH(quint32, stride);
    constexpr quint32 height = 3;
    // Checks the test's own stride formula against the literal in the row before the frame is
    // built from it.
    QCOMPARE(BitmapStride(width), stride);

    std::vector<unsigned char> frame(std::size_t(stride) * height, 0xEE);
    // Pixel bytes reach at most 2 × 7 + 199 = 213, below the 0xEE (238) of the padding, so a
    // padding byte copied by mistake can't pass for a pixel. The row term makes neighbouring rows
    // differ.
    for (quint32 row = 0; row < height; ++row)
        for (quint32 i = 0; i < width * 3; ++i)
            frame[row * stride + i] = static_cast<unsigned char>(row * 7 + i % 200);

    // The caller owns the packed buffer and must hand it back to FreeBuffer. The smart pointer
    // does so even when a failed check returns early.
    const std::unique_ptr<unsigned char, decltype(&JpegFile::FreeBuffer)> packed(
        JpegFile::PackRows(frame.data(), width, stride, height), &JpegFile::FreeBuffer);
    QVERIFY(packed);
    for (quint32 row = 0; row < height; ++row) {
        // Source rows lie `stride` apart, packed rows width × 3 apart. At 641 wide, row 2 starts
        // at byte 3848 in the frame and at 3846 in the copy.
        const unsigned char* expected = frame.data() + row * stride;
        const unsigned char* actual = packed.get() + row * width * 3;
        QVERIFY2(std::equal(expected, expected + width * 3, actual),
                 qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

void TestJpegFile::flipRowsMirrorsAroundTheMiddle_data()
{
    QTest::addColumn<quint32>("height");

    // With one row there is nothing to exchange. Odd heights have a middle row that must stay in
    // place, even heights have none.
    QTest::newRow("one row") << 1u;
    QTest::newRow("two rows") << 2u;
    QTest::newRow("odd: five rows") << 5u;
    QTest::newRow("even: six rows") << 6u;
}

void TestJpegFile::flipRowsMirrorsAroundTheMiddle()
{
    QFETCH(quint32, height);
    // Not a multiple of 3 or 4, so the flip has to work on plain bytes rather than on whole pixels
    // or words.
    constexpr quint32 rowBytes = 7;

    std::vector<unsigned char> rows(rowBytes * height);
    // The high four bits hold the row and the low four the column: row 5, column 6 is 0x56. With
    // at most six rows of seven bytes no two bytes are equal, so a misplaced one shows.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<unsigned char>((i / rowBytes) * 16 + i % rowBytes);
    // The flip works in place, so the expected rows have to come from a copy taken before it.
    const std::vector<unsigned char> original = rows;

    QCOMPARE(JpegFile::FlipRows(rows.data(), rowBytes, height), 1);
    for (quint32 row = 0; row < height; ++row) {
        // With five rows, row 0 must hold the old row 4, and row 2 must hold itself.
        const auto expected = original.begin() + (height - 1 - row) * rowBytes;
        QVERIFY2(std::equal(expected, expected + rowBytes, rows.begin() + row * rowBytes),
                 qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

void TestJpegFile::swapRedBlueTouchesOnlyThePixels_data()
{
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");

    // Around the 16 pixels the writer exchanges at once, and a whole still.
    QTest::newRow("1 pixel") << 1u << 1u;
    QTest::newRow("15 pixels") << 15u << 1u;
    QTest::newRow("16 pixels") << 16u << 1u;
    QTest::newRow("17 pixels") << 17u << 1u;
    // 33 pixels make two groups of 16 and one left over, and the groups run across row ends
    // because the rows are packed.
    QTest::newRow("3 × 11 pixels") << 3u << 11u;
    QTest::newRow("641 × 3") << 641u << 3u;
    QTest::newRow("640 × 480") << 640u << 480u;
}

void TestJpegFile::swapRedBlueTouchesOnlyThePixels()
{
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    const std::size_t pixelBytes = std::size_t(width) * height * 3;
    constexpr std::size_t guardBytes = 64;  // bytes after the pixels that belong to someone else

    std::vector<unsigned char> buffer(pixelBytes + guardBytes);
    // Red and blue of a pixel differ by 14 or 15, so a missed exchange always shows. The i / 251
    // term keeps the pattern from repeating every 256 bytes, which would hide data moved by that
    // distance.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<unsigned char>(i * 7 + i / 251);
    const std::vector<unsigned char> original = buffer;

    QCOMPARE(JpegFile::SwapRedBlue(buffer.data(), width, height), 1);
    // Green must stay as it was while the outer two bytes trade places. The first wrong pixel ends
    // the test and is named by its index.
    for (std::size_t i = 0; i < pixelBytes; i += 3) {
        const bool swapped =
            buffer[i] == original[i + 2] && buffer[i + 1] == original[i + 1] && buffer[i + 2] == original[i];
        if (!swapped)
            QFAIL(qPrintable(QStringLiteral("pixel %1").arg(i / 3)));
    }
    // A group exchange that runs past the last pixel would alter these guard bytes.
    QVERIFY(std::equal(original.begin() + pixelBytes, original.end(), buffer.begin() + pixelBytes));
}

void TestJpegFile::helpersRefuseWhatTheyCannotUse()
{
    // PackRows signals refusal with a null pointer, the two passes that work in place with 0.
    QVERIFY(!JpegFile::PackRows(nullptr, 4, 12, 2));
    QCOMPARE(JpegFile::FlipRows(nullptr, 12, 2), 0);
    QCOMPARE(JpegFile::SwapRedBlue(nullptr, 4, 2), 0);
    // A stride shorter than a row describes no frame; it would read past the source.
    const std::vector<unsigned char> frame(24);
    // Four pixels need 12 bytes a row and 11 is one short. The 24 bytes would suffice for two
    // proper rows, so the stride alone is the reason to refuse.
    QVERIFY(!JpegFile::PackRows(frame.data(), 4, 11, 2));
}

// ---- pixels -------------------------------------------------------------------------

void TestJpegFile::framesDecodeTopDownInTheirColours_data()
{
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");

    // 49 is 3 × 16 + 1, which leaves a last block row holding a single picture row. The middle
    // row, 24, is its own mirror image when the picture is flipped.
    QTest::newRow("641 × 49: padded rows, odd height") << 641u << 49u;
    QTest::newRow("640 × 48: unpadded rows") << 640u << 48u;
    QTest::newRow("1 × 49: one pixel a row") << 1u << 49u;
}

// Three bands of the picture, from the top: the frame's last rows in memory are
// blue-green-red (255, 0, 0), so the top of the file is blue; the middle band holds the
// middle row of an odd height. Bands meet at multiples of 16 rows, the height of the
// colour blocks, so each decodes flat.
void TestJpegFile::framesDecodeTopDownInTheirColours()
{
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    const Rgb blue{0, 0, 255};
    const Rgb middle{40, 200, 90};
    const Rgb bottom{220, 120, 30};
    // Rows 0 to 15 are blue, 16 to 31 the middle colour, and everything from 32 down the bottom
    // colour.
    const auto bandOf = [&](quint32 y) { return y < 16 ? blue : y < 32 ? middle : bottom; };

    // The frame is bottom-up and blue-green-red while the decoder returns top-down red-green-blue.
    // A missing flip would put the bottom colour on top, and a missing exchange would turn the
    // blue band red.
    const auto frame = PaddedFrame(width, height, bandOf);
    const QString path = pathFor(QStringLiteral("frame.jpg"));
    JpegFile writer;
    QCOMPARE(writer.WriteFrame(path, frame.data(), 1, 95, width, height), 1);

    const DecodedJpeg decoded = DecodeJpegFile(path);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.width, int(width));
    QCOMPARE(decoded.height, int(height));
    QCOMPARE(decoded.components, 3);
    constexpr int tolerance = 6;  // the YCbCr round trip and quantisation of flat blocks
    for (int y = 0; y < decoded.height; ++y) {
        const Rgb expected = bandOf(y);
        for (int x = 0; x < decoded.width; ++x) {
            const unsigned char* pixel = decoded.pixel(x, y);
            // The subtraction of two bytes is done in int, so a negative difference survives until
            // std::abs.
            const bool close = std::abs(pixel[0] - expected.red) <= tolerance &&
                               std::abs(pixel[1] - expected.green) <= tolerance &&
                               std::abs(pixel[2] - expected.blue) <= tolerance;
            if (!close)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is (%3, %4, %5), expected (%6, %7, %8)")
                                     .arg(x)
                                     .arg(y)
                                     .arg(pixel[0])
                                     .arg(pixel[1])
                                     .arg(pixel[2])
                                     .arg(expected.red)
                                     .arg(expected.green)
                                     .arg(expected.blue)));
        }
    }
}

void TestJpegFile::greyscaleTruncatesTheLuminance_data()
{
    QTest::addColumn<Rgb>("colour");
    QTest::addColumn<int>("grey");

    // 14.73 + 3.42 = 18.15
    QTest::newRow("(10, 20, 30) gives 18") << Rgb{10, 20, 30} << 18;
    // Truncated, not rounded, and each channel with its own weight.
    QTest::newRow("red 100 gives 29 (29.9)") << Rgb{100, 0, 0} << 29;
    // Rounding would give 59 here and 30 for red. Channels tested one at a time also expose
    // weights applied to the wrong channel.
    QTest::newRow("green 100 gives 58 (58.7)") << Rgb{0, 100, 0} << 58;
    QTest::newRow("blue 100 gives 11 (11.4)") << Rgb{0, 0, 100} << 11;
    QTest::newRow("black") << Rgb{0, 0, 0} << 0;
}

void TestJpegFile::greyscaleTruncatesTheLuminance()
{
    QFETCH(Rgb, colour);
    QFETCH(int, grey);
    constexpr quint32 side = 16;

    // At quality 100 a flat block comes back exactly, so the decoded byte is the written one.
    const auto rows = FlatRgbRows(side, side, colour);
    const QString rowsPath = pathFor(QStringLiteral("rows.jpg"));
    const QString framePath = pathFor(QStringLiteral("frame.jpg"));
    JpegFile writer;
    // The two entry points order their numbers differently: here width, height, colour, quality;
    // in WriteFrame colour, quality, width, height. They are all integers, so a mix-up would still
    // compile.
    QCOMPARE(writer.WriteRgbRows(rowsPath, rows.data(), side, side, 0, 100), 1);
    // The same colour in blue-green-red order. If the channels weren't exchanged before the
    // conversion, red 100 would come out as 11 instead of 29.
    const auto frame = PaddedFrame(side, side, [&](quint32) { return colour; });
    QCOMPARE(writer.WriteFrame(framePath, frame.data(), 0, 100, side, side), 1);

    for (const QString& path : {rowsPath, framePath}) {
        const DecodedJpeg decoded = DecodeJpegFile(path);
        QVERIFY2(decoded.ok, qPrintable(decoded.error));
        QCOMPARE(decoded.components, 1);
        // Compares all 256 bytes at once, so the block must be flat as well as of the right value.
        QCOMPARE(decoded.pixels, QByteArray(side * side, char(grey)));
    }
}

void TestJpegFile::writesTheFileThePathNames_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("plain name") << QStringLiteral("still.jpg");
    // A path outside ASCII, in the folder as well as the name, has to reach the file system
    // unchanged.
    QTest::newRow("Chinese folder and name") << QStringLiteral("拍摄图片/20240102_030405.jpg");
}

void TestJpegFile::writesTheFileThePathNames()
{
    QFETCH(QString, name);
    const QString path = pathFor(name);
    // The test makes the folder itself, because the writer fails when it is missing, as
    // unopenableFileNamesThePath expects.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));

    const auto frame = NoisyFrame(16, 16);
    JpegFile writer;
    QCOMPARE(writer.WriteFrame(path, frame.data(), 1, kStillQuality, 16, 16), 1);
    QVERIFY(QFileInfo::exists(path));
    // A descriptor left open would not show in the file's contents, so it is looked for
    // separately.
    QVERIFY(!IsOpenInThisProcess(path));
    QVERIFY2(DecodeJpegFile(path).ok, "the file decodes");
    QCOMPARE(writer.m_strLastError, kNoError);
}

// ---- failures -----------------------------------------------------------------------

void TestJpegFile::missingInputFailsWithoutText_data()
{
    QTest::addColumn<bool>("throughFrame");
    QTest::addColumn<bool>("withPixels");
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");

    // Both entry points go through the same three kinds of missing input, which makes six rows.
    for (const bool throughFrame : {true, false}) {
        const char* entry = throughFrame ? "WriteFrame" : "WriteRgbRows";
        QTest::addRow("%s: no pixels", entry) << throughFrame << false << 8u << 8u;
        QTest::addRow("%s: width 0", entry) << throughFrame << true << 0u << 8u;
        QTest::addRow("%s: height 0", entry) << throughFrame << true << 8u << 0u;
    }
}

void TestJpegFile::missingInputFailsWithoutText()
{
    QFETCH(bool, throughFrame);
    QFETCH(bool, withPixels);
    QFETCH(quint32, width);
    QFETCH(quint32, height);

    // 256 bytes, more than an 8 × 8 picture needs in either layout, so the only thing wrong in a
    // row is what its name says.
    const std::vector<unsigned char> pixels(8 * 8 * 4);
    const unsigned char* data = withPixels ? pixels.data() : nullptr;
    const QString path = pathFor(QStringLiteral("never.jpg"));
    // Two starting texts, because one alone would miss a writer that resets the text to "No Error"
    // or one that leaves it only when it is still that.
    for (const QString& earlier : {kNoError, QStringLiteral("an earlier failure")}) {
        JpegFile writer;
        writer.m_strLastError = earlier;
        const int result = throughFrame ? writer.WriteFrame(path, data, 1, 75, width, height)
                                        : writer.WriteRgbRows(path, data, width, height, 1, 75);
        QCOMPARE(result, 0);
        QCOMPARE(writer.m_strLastError, earlier);
    }
    // The input has to be checked before the file is opened, or an empty file would be left
    // behind.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(m_seam->boxes().isEmpty());
}

void TestJpegFile::unopenableFileNamesThePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("colour");

    QTest::newRow("missing folder, colour") << QStringLiteral("no-such-folder/still.jpg") << 1;
    QTest::newRow("missing folder, greyscale") << QStringLiteral("no-such-folder/still.jpg") << 0;
    QTest::newRow("missing Chinese folder") << QStringLiteral("拍摄图片/still.jpg") << 1;
}

void TestJpegFile::unopenableFileNamesThePath()
{
    QFETCH(QString, name);
    QFETCH(int, colour);

    const QString path = pathFor(name);
    const auto frame = NoisyFrame(16, 16);
    JpegFile writer;
    QCOMPARE(writer.WriteFrame(path, frame.data(), colour, 75, 16, 16), 0);
    // Matches the whole text with its line breaks, so a change to the wording or the trailing
    // newline fails here.
    QCOMPARE(writer.m_strLastError, QStringLiteral("JpegFile :\nCan't open ") + path + QLatin1Char('\n'));
    QVERIFY(!QFileInfo::exists(path));
    // A file that can't be opened is reported through m_strLastError alone; boxes are for errors
    // raised by the library.
    QVERIFY(m_seam->boxes().isEmpty());

    // A later success leaves the text of the failure.
    const QString written = pathFor(QStringLiteral("written.jpg"));
    QCOMPARE(writer.WriteFrame(written, frame.data(), colour, 75, 16, 16), 1);
    QCOMPARE(writer.m_strLastError, QStringLiteral("JpegFile :\nCan't open ") + path + QLatin1Char('\n'));
}

void TestJpegFile::allocationFailures_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<QString>("lastError");

    // Sizes no address space holds (yet below 2^63, which memory checkers call suspect),
    // so the allocation fails before any pixel is read.
    QTest::newRow("packed copy (WriteFrame, colour)") << 1 << 0x08000000u << 0xFFFFFFFFu << kNoError;
    // Width times height is just under 2^63. This path stores a text while the packed copy above
    // stores none, which is why the expected text is a column.
    QTest::newRow("grey buffer (WriteRgbRows, greyscale)")
        << 0 << 0xFFFFFFFFu << 0x7FFFFFFFu << QStringLiteral("Memory error");
}

void TestJpegFile::allocationFailures()
{
    QFETCH(int, colour);
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFETCH(QString, lastError);

    const std::vector<unsigned char> pixels(64);
    const QString path = pathFor(QStringLiteral("never.jpg"));
    JpegFile writer;
    // The colour flag also selects the entry point: the colour row fails in the copy made by
    // WriteFrame, the greyscale row in the buffer of WriteRgbRows.
    const int result = colour ? writer.WriteFrame(path, pixels.data(), colour, 75, width, height)
                              : writer.WriteRgbRows(path, pixels.data(), width, height, colour, 75);
    QCOMPARE(result, 0);
    QCOMPARE(writer.m_strLastError, lastError);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(m_seam->boxes().isEmpty());
}

void TestJpegFile::libraryFatalErrorShowsItsTextAndFails_data()
{
    QTest::addColumn<bool>("toFullDevice");
    QTest::addColumn<int>("colour");
    QTest::addColumn<quint32>("width");
    QTest::addColumn<QString>("text");

    QTest::newRow("full disk, colour") << true << 1 << 16u << kDiskFull;
    QTest::newRow("full disk, greyscale") << true << 0 << 16u << kDiskFull;
    // The library fills in its own numbers; the file was opened before the error.
    QTest::newRow("too wide for the library")
        << false << 1 << 65501u << QStringLiteral("Maximum supported image dimension is 65500 pixels");
}

void TestJpegFile::libraryFatalErrorShowsItsTextAndFails()
{
    QFETCH(bool, toFullDevice);
    QFETCH(int, colour);
    QFETCH(quint32, width);
    QFETCH(QString, text);
    constexpr quint32 height = 16;

    // Both kinds of path can be opened, so the error comes from the library and not from the
    // "Can't open" branch.
    const QString path = toFullDevice ? kFullDevice : pathFor(QStringLiteral("too-wide.jpg"));
    const auto frame = NoisyFrame(width, height);
    JpegFile writer;
    QCOMPARE(writer.WriteFrame(path, frame.data(), colour, 75, width, height), 0);

    const auto boxes = m_seam->boxes();
    QCOMPARE(boxes.size(), 1);  // one fatal error: the library is not driven on after it
    QCOMPARE(boxes[0].request.caption, QStringLiteral("JPEG Fatal Error"));
    QCOMPARE(boxes[0].request.text, text);
    QCOMPARE(boxes[0].request.icon, platform::MessageBoxIcon::Stop);
    QCOMPARE(boxes[0].request.buttons, platform::MessageBoxButtons::Ok);
    // The text went to the box only; m_strLastError is not touched.
    QCOMPARE(writer.m_strLastError, kNoError);
    QVERIFY2(!IsOpenInThisProcess(path), "the file is closed");
    // The device has no size to speak of, so this applies to the ordinary file. The width is
    // refused before any output reaches it.
    if (!toFullDevice)
        QCOMPARE(QFileInfo(path).size(), 0);  // left in place, as far as it got

    // The writer is usable again at once.
    const QString next = pathFor(QStringLiteral("next.jpg"));
    // A fatal error must leave nothing in the writer that spoils the next call. The temporary
    // frame lives until the end of the full expression, so its data stays valid throughout the
    // call.
    QCOMPARE(writer.WriteFrame(next, NoisyFrame(16, 16).data(), colour, 75, 16, 16), 1);
    QVERIFY(DecodeJpegFile(next).ok);
}

void TestJpegFile::partlyWrittenFileIsClosedAndKept()
{
    constexpr rlim_t limit = 3000;  // well below what the frame needs
    // 128 × 128 pixels of noise are 49152 bytes before coding and compress badly at quality 100,
    // so the limit is reached partway through the picture.
    const auto frame = NoisyFrame(128, 128);
    const QString path = pathFor(QStringLiteral("partial.jpg"));
    JpegFile writer;
    // Neither of the writer's results, so a call that never happened can't pass for a failure.
    int result = -1;
    {
        // The limit holds for the whole process, including a test log written to a file, so the
        // block ends it right after the call. The destructor also runs if the next check returns
        // early.
        FileSizeLimit fileSizeLimit(limit);
        QVERIFY(fileSizeLimit.active());
        result = writer.WriteFrame(path, frame.data(), 1, 100, 128, 128);
    }
    QCOMPARE(result, 0);
    const auto boxes = m_seam->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].request.caption, QStringLiteral("JPEG Fatal Error"));
    QCOMPARE(boxes[0].request.text, kDiskFull);

    QVERIFY(!IsOpenInThisProcess(path));
    const QByteArray kept = ReadAll(path);
    // The system accepts bytes up to the limit and refuses the rest, so the file ends exactly
    // there and has not been deleted or cut back.
    QCOMPARE(kept.size(), qsizetype(limit));
    // SOI followed by the APP0 marker: what was kept is the true start of the picture.
    QVERIFY(kept.startsWith("\xFF\xD8\xFF\xE0"));
}

// The library raises no warning with the writer's own parameters, so this drives it into
// one: a scanline more than the picture has.
void TestJpegFile::libraryWarningShowsAPlainBox()
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // jpeg_std_error fills in every handler, so the replacement for output_message has to come
    // after it.
    info.err = jpeg_std_error(&errors);
    // The default handling of warnings passes the first one to output_message, which makes this
    // the only hook needed here.
    errors.output_message = &JpegFile::ShowLibraryMessage;
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    // With a null pointer the library allocates the output itself, using malloc, and stores the
    // final address and size through these two variables. They must stay alive until
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &output, &outputSize);
    info.image_width = 1;
    info.image_height = 1;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives the file's colour space and tables from in_color_space, which therefore has to be
    // set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    unsigned char pixel[3] = {1, 2, 3};
    JSAMPROW row = pixel;
    jpeg_write_scanlines(&info, &row, 1);
    // The picture has one row, so this one is surplus. The library warns, ignores the row and
    // carries on, and the file can still be finished.
    jpeg_write_scanlines(&info, &row, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer belongs to the caller, and jpeg_destroy_compress does not release it.
    std::free(output);

    const auto boxes = m_seam->boxes();
    QCOMPARE(boxes.size(), 1);
    // The caption without "Fatal" and the missing icon are what set a warning apart from an error
    // that ends the writing.
    QCOMPARE(boxes[0].request.caption, QStringLiteral("JPEG Error"));
    QCOMPARE(boxes[0].request.text, QStringLiteral("Application transferred too many scanlines"));
    QCOMPARE(boxes[0].request.icon, platform::MessageBoxIcon::None);
    QCOMPARE(boxes[0].request.buttons, platform::MessageBoxButtons::Ok);
}

// Supplies main() and runs the slots. The test class is declared in a source file, so the code moc
// generates for it has to be included below.
QTEST_MAIN(TestJpegFile)
#include "tst_JpegFile.moc"
