// The frame grabber and the black-and-white transform, fed frames directly as the
// streaming thread feeds them; stills are read back with a real JPEG decoder.

#include "DamagedFrames.h"
#include "Deadline.h"
#include "FullDisk.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "capture/GrabberCallback.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace capture;

namespace {

// A frame whose every pixel tells where it is: blue = column, green = memory row,
// red = their high bits. Exactly `length` bytes, so a memory checker sees any read past it.
std::vector<unsigned char> NumberedFrame(qint32 length = kFrameBytes)
{
    // The bytes of a pixel come from its column and row alone, so two pixels of the 640 × 480
    // frame can't be alike. Column 300, row 400 gives blue 44, green 144 and red 0x11: one high
    // bit of the column in the low half, one of the row in the high half. A length that isn't a
    // multiple of the pixel size leaves the last pixel incomplete.
    std::vector<unsigned char> frame(static_cast<std::size_t>(length));
    for (qint32 i = 0; i < length; ++i) {
        const int pixel = i / kFrameBytesPerPixel;
        const int column = pixel % kFrameWidth;
        const int row = pixel / kFrameWidth;
        const unsigned char bytes[] = {static_cast<unsigned char>(column), static_cast<unsigned char>(row),
                                       static_cast<unsigned char>((column >> 8) | ((row >> 8) << 4))};
        frame[std::size_t(i)] = bytes[i % kFrameBytesPerPixel];
    }
    return frame;
}

// One colour over a whole frame, blue-green-red.
std::vector<unsigned char> FlatFrame(unsigned char blue, unsigned char green, unsigned char red)
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(kFrameBytes));
    // The step of three relies on the frame being a whole number of pixels; otherwise the last
    // round would write past the end.
    for (std::size_t i = 0; i < frame.size(); i += 3) {
        frame[i] = blue;
        frame[i + 1] = green;
        frame[i + 2] = red;
    }
    return frame;
}

// The row is counted in memory order, not as the picture is seen, and nothing is checked: the
// pixel asked for must lie inside the frame.
const unsigned char* SourcePixel(const std::vector<unsigned char>& frame, int column, int row)
{
    return frame.data() + std::size_t(row) * kFrameStride + std::size_t(column) * kFrameBytesPerPixel;
}

// The stride is kept beside the bytes because a still's row may be longer than its pixels; At()
// has to step by it and not by width times three.
struct Resampled {
    std::vector<unsigned char> bytes;
    std::size_t stride = 0;
    const unsigned char* At(int column, int row) const
    {
        return bytes.data() + std::size_t(row) * stride + std::size_t(column) * kFrameBytesPerPixel;
    }
};

Resampled Resample(const std::vector<unsigned char>& frame, int width, int height)
{
    Resampled out;
    out.stride = StillStride(width);
    // The fill is neither white nor left to chance: a pixel that ResampleFrame fails to write
    // stays 0x55 and so can't pass IsWhite().
    out.bytes.assign(out.stride * std::size_t(height), 0x55);
    ResampleFrame(frame.data(), qint32(frame.size()), out.bytes.data(), width, height, out.stride);
    return out;
}

bool IsWhite(const unsigned char* pixel)
{
    return pixel[0] == 0xFF && pixel[1] == 0xFF && pixel[2] == 0xFF;
}

bool SamePixel(const unsigned char* a, const unsigned char* b)
{
    return std::memcmp(a, b, kFrameBytesPerPixel) == 0;
}

// Bytes of no pattern, so that a still of them compresses to far more than 16 KB.
std::vector<unsigned char> NoiseFrame()
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(kFrameBytes));
    // The fixed seed gives the same noise on each run, so the size of the compressed still doesn't
    // vary from run to run.
    QRandomGenerator random(640);
    for (unsigned char& byte : frame)
        byte = static_cast<unsigned char>(random.bounded(256));
    return frame;
}

// The same frame with its rows in the other order.
std::vector<unsigned char> TurnedOver(const std::vector<unsigned char>& frame)
{
    // Needs a whole frame, since full rows are copied whatever the vector's size. Row 0 goes to
    // row 479 and row 479 to row 0, so turning over twice gives the frame back.
    std::vector<unsigned char> turned(frame.size());
    for (int row = 0; row < kFrameHeight; ++row)
        std::memcpy(turned.data() + std::size_t(kFrameHeight - 1 - row) * kFrameStride,
                    frame.data() + std::size_t(row) * kFrameStride, kFrameStride);
    return turned;
}

// The file's bytes, empty when there is none.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that can't be opened and a file with nothing in it look the same here, so a caller
    // comparing two results must first check that one isn't empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds the arguments of one call of the still-done callback. Tests that keep a single Done see
// the latest call, since each call overwrites it; tests that must count the calls append to a list
// instead.
struct Done {
    quint64 request = 0;
    QString path;
    bool written = false;
};

}  // namespace

// Most tests follow one path: ask a grabber for a still, hand it a frame, then check what the
// callback reported, what lies in the folder and which message boxes were recorded. The resampling
// and black-and-white tests call their functions directly on a buffer. Each test makes its own
// grabbers, so what they share is the black-and-white flag, which belongs to no single grabber,
// and the folder; init() renews both.
class TestGrabberCallback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and again before each data row, so rows can
    // reuse the same file names.
    void init()
    {
        // SetBlackWhite() is called on the class, so its setting outlives a test. Without this
        // reset, blackWhiteOffLeavesFramesUntouched() would depend on the order in which the tests
        // run.
        g_blackWhite = 0;
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder and
        // the stills in it.
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void resamplesAtTheFrameSizeByteForByte();
    void resamplesLargerStillsRepeatingPixelsWithWhiteEdges();
    void resamplesSmallerStillsFromEvenColumnsAndRows();
    void shortFramesCountMissingPixelsAsWhite();

    void frameWithoutRequestIsNotTouched();
    void stillIsTheFrameUprightInItsColours_data();
    void stillIsTheFrameUprightInItsColours();
    void topFirstFramesGiveTheSameStillsByteForByte_data();
    void topFirstFramesGiveTheSameStillsByteForByte();
    void nullBufferKeepsTheRequestPending();
    void twoRequestsBeforeAFrameGiveOneFileUnderTheLater();
    void stillNeverReplacesAnExistingFile();
    void failedWriteIsReportedAndConsumesTheRequest();
    void stillThatCantBeCreatedNeverWritesOverTheNameAskedFor();
    void stillCutShortByAFullDiskIsToldByTheWriterAndRemoved_data();
    void stillCutShortByAFullDiskIsToldByTheWriterAndRemoved();
    void shortBufferGivesAStillWithoutReadingPastIt_data();
    void shortBufferGivesAStillWithoutReadingPastIt();

    void framesOfAnySizeGiveStillsOfTheirSizeWithoutReadingPastThem_data();
    void framesOfAnySizeGiveStillsOfTheirSizeWithoutReadingPastThem();
    void jpegFramesGiveWholeStillsAndNeverReadPastTheirLength_data();
    void jpegFramesGiveWholeStillsAndNeverReadPastTheirLength();
    void blackWhiteAveragesGreenAndRed_data();
    void blackWhiteAveragesGreenAndRed();
    void blackWhiteOffLeavesFramesUntouched();
    void blackWhiteWalksOnlyTheFramesOwnPixels();
    void blackWhiteGivesEveryPixelItsOwnMean_data();
    void blackWhiteGivesEveryPixelItsOwnMean();

    void requestsFromAnotherThreadAreHandedOverWhole();

private:
    std::unique_ptr<QTemporaryDir> m_dir;  // a fresh folder for each test
    QString Path(const QString& name) const { return m_dir->filePath(name); }
};

void TestGrabberCallback::resamplesAtTheFrameSizeByteForByte()
{
    const auto frame = NumberedFrame();
    const Resampled still = Resample(frame, kFrameWidth, kFrameHeight);
    // The memcmp below runs over both buffers as one block, which is only meaningful when their
    // rows are equally long. QCOMPARE leaves the test on failure, so it guards that comparison.
    QCOMPARE(still.stride, std::size_t(kFrameStride));
    QVERIFY(std::memcmp(still.bytes.data(), frame.data(), frame.size()) == 0);
}

void TestGrabberCallback::resamplesLargerStillsRepeatingPixelsWithWhiteEdges()
{
    const auto frame = NumberedFrame();
    const Resampled still = Resample(frame, 1280, 960);
    // Destination columns 0, 1, 2, 3 come from source columns 0, 1, 1, 2 (row 0 from row 0).
    const int from[] = {0, 1, 1, 2};
    for (int j = 0; j < 4; ++j)
        QVERIFY2(SamePixel(still.At(j, 0), SourcePixel(frame, from[j], 0)), qPrintable(QString::number(j)));
    // The pattern 0, 1, 1, 2 is (j + 1) / 2 rounded down. Column 1278 gives 639, the last source
    // column, and row 10 gives 5; column 1279 would give 640, which doesn't exist, hence the white
    // edge.
    QVERIFY(SamePixel(still.At(1278, 10), SourcePixel(frame, 639, 5)));
    for (int i = 0; i < 959; i += 97)
        QVERIFY2(IsWhite(still.At(1279, i)), "the last column is white");
    for (int j = 0; j < 1279; j += 101)
        QVERIFY2(IsWhite(still.At(j, 959)), "the last row is white");
    // Row 958 is the last with a source, (958 + 1) / 2 = 479, so the white edge is one row thick
    // and no more.
    QVERIFY(SamePixel(still.At(0, 958), SourcePixel(frame, 0, 479)));
}

void TestGrabberCallback::resamplesSmallerStillsFromEvenColumnsAndRows()
{
    const auto frame = NumberedFrame();
    const Resampled still = Resample(frame, 320, 240);
    // 320 pixels of three bytes make 960, so a row of this size carries no padding.
    QCOMPARE(still.stride, std::size_t(960));
    // The steps of 7 and 3 take a sample rather than all 76,800 pixels. Both odd and even
    // destination positions come up: column 3, row 7 must equal source column 6, row 14.
    for (int i = 0; i < 240; i += 7) {
        for (int j = 0; j < 320; j += 3)
            QVERIFY2(SamePixel(still.At(j, i), SourcePixel(frame, 2 * j, 2 * i)),
                     qPrintable(QStringLiteral("%1,%2").arg(j).arg(i)));
    }
}

void TestGrabberCallback::shortFramesCountMissingPixelsAsWhite()
{
    // One byte short: the last pixel of the copy is incomplete, so it is out of range.
    const auto frame = NumberedFrame(kFrameBytes - 1);
    const Resampled still = Resample(frame, kFrameWidth, kFrameHeight);
    // The last pixel would take bytes 921597 to 921599 and the final one is missing, so the whole
    // pixel counts as white rather than being half copied. Its left neighbour ends at byte 921596
    // and must still be copied.
    QVERIFY(IsWhite(still.At(639, 479)));
    QVERIFY(SamePixel(still.At(638, 479), SourcePixel(frame, 638, 479)));
}

void TestGrabberCallback::frameWithoutRequestIsNotTouched()
{
    CGrabberCallback grabber;
    int calls = 0;
    grabber.SetStillDone([&](quint64, const QString&, bool) { ++calls; });
    // Without a request the frame is not even read, so a null frame passes too.
    QCOMPARE(grabber.BufferCB(0.0, nullptr, kFrameBytes), S_OK);
    const auto frame = NumberedFrame();
    QCOMPARE(grabber.BufferCB(0.0, frame.data(), kFrameBytes), S_OK);
    QCOMPARE(calls, 0);
    // The callback count alone would miss a file written without being reported, so the folder is
    // checked too.
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestGrabberCallback::stillIsTheFrameUprightInItsColours_data()
{
    QTest::addColumn<bool>("topFirst");
    QTest::newRow("bottom row first") << false;
    QTest::newRow("top row first") << true;
}

void TestGrabberCallback::stillIsTheFrameUprightInItsColours()
{
    // The picture's bottom half is red, its top half blue; the buffer holds it in the
    // grabber's row order.
    QFETCH(bool, topFirst);
    std::vector<unsigned char> frame = FlatFrame(0, 0, 200);
    // Half the buffer is exactly 240 rows, so i starts on the blue byte of a pixel. Memory rows 0
    // to 239 stay red and, lying bottom row first, form the lower half of the picture.
    for (std::size_t i = std::size_t(kFrameBytes) / 2; i < frame.size(); i += 3) {
        frame[i] = 200;
        frame[i + 2] = 0;
    }
    if (topFirst)
        frame = TurnedOver(frame);
    // The grabber is left at its default for the bottom-first row; only the top-first row calls
    // SetRowOrder(), and it does so before the request and the frame.
    CGrabberCallback grabber;
    if (topFirst)
        grabber.SetRowOrder(CGrabberCallback::RowOrder::TopFirst);
    Done done;
    grabber.SetStillDone([&](quint64 request, const QString& path, bool written) {
        done = {request, path, written};
    });
    const QString path = Path(QStringLiteral("upright.jpg"));
    const quint64 request = grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    // The still is finished within this call: the callback's report and the file are both read
    // straight afterwards, with no waiting.
    QCOMPARE(grabber.BufferCB(0.5, frame.data(), kFrameBytes), S_OK);
    QCOMPARE(done.request, request);
    QCOMPARE(done.path, path);
    QVERIFY(done.written);

    const QImage still(path);
    QCOMPARE(still.size(), QSize(kFrameWidth, kFrameHeight));
    // JPEG is lossy, so 200 is accepted above 180 and 0 below 20. Rows 100 and 380 lie far from
    // the seam at row 240, where the two colours may blend.
    QVERIFY(qBlue(still.pixel(320, 100)) > 180 && qRed(still.pixel(320, 100)) < 20);
    QVERIFY(qRed(still.pixel(320, 380)) > 180 && qBlue(still.pixel(320, 380)) < 20);
}

void TestGrabberCallback::topFirstFramesGiveTheSameStillsByteForByte_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("the frame's size") << kFrameWidth << kFrameHeight;
    QTest::newRow("smaller") << 320 << 240;
    // The white edge makes this size sensitive to order. Its last row in memory is the top of the
    // picture, so a frame turned over after resampling, not before, would get its white row at the
    // bottom and the files would differ.
    QTest::newRow("larger, with white edges") << 1001 << 767;
}

void TestGrabberCallback::topFirstFramesGiveTheSameStillsByteForByte()
{
    // The same picture handed over in either row order makes the same file: the grabber
    // turns a top-first frame over before it resamples.
    QFETCH(int, width);
    QFETCH(int, height);
    const auto bottomFirst = NumberedFrame();
    const auto topFirst = TurnedOver(bottomFirst);
    const QString asBefore = Path(QStringLiteral("bottom-first.jpg"));
    const QString turned = Path(QStringLiteral("top-first.jpg"));
    // Two grabbers are used so that the row order set on the second can't affect the first.
    CGrabberCallback before;
    before.RequestStill(asBefore, width, height);
    QCOMPARE(before.BufferCB(0.0, bottomFirst.data(), kFrameBytes), S_OK);
    CGrabberCallback grabber;
    grabber.SetRowOrder(CGrabberCallback::RowOrder::TopFirst);
    grabber.RequestStill(turned, width, height);
    QCOMPARE(grabber.BufferCB(0.0, topFirst.data(), kFrameBytes), S_OK);
    // The buffer itself is left as it came.
    QVERIFY(topFirst == TurnedOver(bottomFirst));

    const QByteArray expected = FileBytes(asBefore);
    // FileBytes() gives nothing for a missing file, so without this check two stills that were
    // both never written would count as equal.
    QVERIFY(!expected.isEmpty());
    QVERIFY2(FileBytes(turned) == expected, "a top-first frame gives a still of other bytes");
}

void TestGrabberCallback::nullBufferKeepsTheRequestPending()
{
    CGrabberCallback grabber;
    const QString path = Path(QStringLiteral("pending.jpg"));
    grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    // With a request waiting, a null buffer is an error, while frameWithoutRequestIsNotTouched()
    // expects S_OK for the same buffer without one. The request has to survive the error, which
    // the next frame shows.
    QCOMPARE(grabber.BufferCB(0.0, nullptr, kFrameBytes), E_POINTER);
    QVERIFY(!QFile::exists(path));
    const auto frame = NumberedFrame();
    QCOMPARE(grabber.BufferCB(0.0, frame.data(), kFrameBytes), S_OK);
    QVERIFY(QFile::exists(path));
    // Taken: the next frame writes nothing more.
    QVERIFY(QFile::remove(path));
    QCOMPARE(grabber.BufferCB(0.0, frame.data(), kFrameBytes), S_OK);
    QVERIFY(!QFile::exists(path));
}

void TestGrabberCallback::twoRequestsBeforeAFrameGiveOneFileUnderTheLater()
{
    CGrabberCallback grabber;
    QList<Done> done;
    grabber.SetStillDone([&](quint64 request, const QString& path, bool written) {
        done.append({request, path, written});
    });
    grabber.RequestStill(Path(QStringLiteral("first.jpg")), kFrameWidth, kFrameHeight);
    // The later request replaces the earlier one whole: its number, its path and its size, which
    // is why the two sizes differ.
    const quint64 later = grabber.RequestStill(Path(QStringLiteral("later.jpg")), 320, 240);
    const auto frame = NumberedFrame();
    grabber.BufferCB(0.0, frame.data(), kFrameBytes);
    // A second frame is delivered so that a request queued behind the other, instead of replaced,
    // would show up as a second report.
    grabber.BufferCB(0.0, frame.data(), kFrameBytes);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0].request, later);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("later.jpg")});
    QCOMPARE(QImage(Path(QStringLiteral("later.jpg"))).size(), QSize(320, 240));
}

void TestGrabberCallback::stillNeverReplacesAnExistingFile()
{
    const QString path = Path(QStringLiteral("12000001012026.jpg"));
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier still");
    earlier.close();

    CGrabberCallback grabber;
    Done done;
    grabber.SetStillDone([&](quint64 request, const QString& written, bool ok) {
        done = {request, written, ok};
    });
    const auto frame = NumberedFrame();
    grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    grabber.BufferCB(0.0, frame.data(), kFrameBytes);
    // The same name is asked for again after the first still took the suffix -2, so this one must
    // step over two taken names and end at -3.
    grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    grabber.BufferCB(0.0, frame.data(), kFrameBytes);

    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("an earlier still"));
    // `done` now holds the second still. The path reported is the one really written, not the one
    // asked for, so the callback is how a caller learns the name.
    QVERIFY(done.written);
    QCOMPARE(done.path, Path(QStringLiteral("12000001012026-3.jpg")));
    QVERIFY(!QImage(Path(QStringLiteral("12000001012026-2.jpg"))).isNull());
    QVERIFY(!QImage(done.path).isNull());
}

void TestGrabberCallback::failedWriteIsReportedAndConsumesTheRequest()
{
    CGrabberCallback grabber;
    QList<Done> done;
    grabber.SetStillDone([&](quint64 request, const QString& path, bool written) {
        done.append({request, path, written});
    });
    const QString path = Path(QStringLiteral("no such folder/still.jpg"));
    // Records the message boxes shown while it lives. It is made before the frame is delivered
    // because the box appears during BufferCB().
    RecordingModalSeam user;
    grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    const auto frame = NumberedFrame();
    // A failed write isn't a failed frame: the return value stays S_OK, and the failure is told
    // through the callback and the box.
    QCOMPARE(grabber.BufferCB(0.0, frame.data(), kFrameBytes), S_OK);
    // Were the request kept after the failure, this frame would try again and give a second report
    // and a second box.
    QCOMPARE(grabber.BufferCB(0.0, frame.data(), kFrameBytes), S_OK);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0].path, path);
    QVERIFY(!done[0].written);
    // The writer has no box for this: the grabber shows one, once.
    QCOMPARE(user.boxes().size(), 1);
    const platform::MessageBoxRequest box = user.boxes()[0].request;
    QCOMPARE(box.text, QStringLiteral("无法保存文件：") + path);
    QCOMPARE(box.caption, QStringLiteral("错误"));
    QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
}

void TestGrabberCallback::stillThatCantBeCreatedNeverWritesOverTheNameAskedFor()
{
    // A folder that can't be written, holding a writable file under the name asked for: no
    // name of its own can be made, and the file there is another still.
    const QString path = Path(QStringLiteral("12000001012026.jpg"));
    QVERIFY(WriteFile(path, "an earlier still"));
    // Taking write permission from the folder stops new names from being made, yet the file inside
    // stays writable. Falling back to the name asked for would therefore succeed and destroy the
    // earlier still, which is the case being tested.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    // Runs on every way out, including a failed check or the skip below, which return from the
    // function. Until the permission is back, QTemporaryDir can't delete the file in the folder.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Root may write whatever the permission bits say, so the failure this test needs wouldn't
    // happen.
    if (QFileInfo(m_dir->path()).isWritable())
        QSKIP("the folder's permissions don't hold for this user (root)");
    RecordingModalSeam user;
    CGrabberCallback grabber;
    Done done;
    grabber.SetStillDone([&](quint64 request, const QString& written, bool ok) {
        done = {request, written, ok};
    });
    grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    const auto frame = NumberedFrame();
    grabber.BufferCB(0.0, frame.data(), kFrameBytes);

    QVERIFY(!done.written);
    QCOMPARE(ReadFileBytes(path), QByteArray("an earlier still"));
    QCOMPARE(user.boxes().size(), 1);
    QCOMPARE(user.boxes()[0].request.text, QStringLiteral("无法保存文件：") + path);
}

void TestGrabberCallback::stillCutShortByAFullDiskIsToldByTheWriterAndRemoved_data()
{
    QTest::addColumn<int>("roomBytes");
    QTest::newRow("no room: an empty still") << 0;
    QTest::newRow("16 KB of room: a still cut short") << 16384;
}

void TestGrabberCallback::stillCutShortByAFullDiskIsToldByTheWriterAndRemoved()
{
    QFETCH(int, roomBytes);
    RecordingModalSeam user;
    CGrabberCallback grabber;
    Done done;
    grabber.SetStillDone([&](quint64 request, const QString& written, bool ok) {
        done = {request, written, ok};
    });
    const QString path = Path(QStringLiteral("full.jpg"));
    grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    // A flat or regular picture might compress into the 16 KB of room and be written whole; noise
    // makes sure the space runs out partway.
    const auto frame = NoiseFrame();
    {
        // The limit covers the delivery alone. The inner block ends it before the checks, so they
        // and Qt's own output run with normal room.
        const CScopedFullDisk disk{rlim_t(roomBytes)};
        grabber.BufferCB(0.0, frame.data(), kFrameBytes);
    }

    QVERIFY(!done.written);
    QCOMPARE(done.path, path);
    // Hidden files are listed too, so a leftover under a name starting with a dot would also be
    // found.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The writer's own box, and no second one for the same failure.
    QCOMPARE(user.boxes().size(), 1);
    // The caption tells who reported the failure: the grabber's own box, as in
    // failedWriteIsReportedAndConsumesTheRequest(), has another one.
    QCOMPARE(user.boxes()[0].request.caption, QStringLiteral("JPEG Fatal Error"));
}

void TestGrabberCallback::shortBufferGivesAStillWithoutReadingPastIt_data()
{
    QTest::addColumn<bool>("topFirst");
    QTest::newRow("bottom row first") << false;
    QTest::newRow("top row first") << true;
}

void TestGrabberCallback::shortBufferGivesAStillWithoutReadingPastIt()
{
    // Exactly one byte short of a frame, in a buffer of that size.
    QFETCH(bool, topFirst);
    // The missing byte belongs to the last row in memory. That is the top of the picture when the
    // bottom row comes first and the bottom when the top row does, so both orders are tried.
    const auto frame = NumberedFrame(kFrameBytes - 1);
    CGrabberCallback grabber;
    if (topFirst)
        grabber.SetRowOrder(CGrabberCallback::RowOrder::TopFirst);
    bool written = false;
    grabber.SetStillDone([&](quint64, const QString&, bool ok) { written = ok; });
    const QString path = Path(QStringLiteral("short.jpg"));
    grabber.RequestStill(path, kFrameWidth, kFrameHeight);
    QCOMPARE(grabber.BufferCB(0.0, frame.data(), qint32(frame.size())), S_OK);
    QVERIFY(written);
    // The still keeps the full frame size; missing data doesn't shrink it.
    QCOMPARE(QImage(path).size(), QSize(kFrameWidth, kFrameHeight));
}

// Row y of a frame of any size: one flat colour a row band, so a still of it reads back
// within JPEG's tolerance.
QColor BandColour(int y)
{
    // Callers pass the number of a band, not of a row. Band 0 is red 20, green 220 and band 1 is
    // red 57, green 197; neighbours lie further apart than the tolerance of 12, so a row taken
    // from the wrong band is noticed. Blue stays at 60, far from the white of missing rows.
    return QColor((y * 37) % 200 + 20, 220 - (y * 23) % 180, 60);
}

void TestGrabberCallback::framesOfAnySizeGiveStillsOfTheirSizeWithoutReadingPastThem_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("wholeRows");  // rows the buffer holds whole
    QTest::newRow("wide, rows back to back") << 1000 << 16 << 3000 << 3000 * 16 << 16;
    // 333 pixels take 999 bytes, so a stride of 1000 leaves one byte of padding in each row.
    QTest::newRow("odd width, padded rows") << 333 << 16 << 1000 << 1000 * 16 << 16;
    // 15,999 bytes: only the final padding byte is missing. All pixels are there, so all 16 rows
    // must count as whole.
    QTest::newRow("the last row's padding missing") << 333 << 16 << 1000 << 1000 * 15 + 999 << 16;
    // 4,500 bytes hold rows 0 to 3 and half of row 4. The checked rows are 1, 5, 9 and 13, so the
    // first shows its band and the other three must be white.
    QTest::newRow("cut short in its fifth row") << 333 << 16 << 1000 << 1000 * 4 + 500 << 4;
}

void TestGrabberCallback::framesOfAnySizeGiveStillsOfTheirSizeWithoutReadingPastThem()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(int, length);
    QFETCH(int, wholeRows);
    // Top row first, as the pipeline hands frames on, and exactly `length` bytes.
    std::vector<unsigned char> frame(std::size_t(length), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A pixel is stored only if all three of its bytes fit. In the row that is cut at byte
            // 4500, pixel 165 ends at 4498 and is written; pixel 166 would need byte 4500 and is
            // skipped, as is everything after it.
            const std::size_t at = std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3;
            if (at + 3 > frame.size())
                continue;
            const QColor colour = BandColour(y / 4);
            frame[at] = uchar(colour.blue());
            frame[at + 1] = uchar(colour.green());
            frame[at + 2] = uchar(colour.red());
        }
    CGrabberCallback grabber;
    bool written = false;
    grabber.SetStillDone([&](quint64, const QString&, bool ok) { written = ok; });
    const QString path = Path(QStringLiteral("own-size.jpg"));
    // With no size given, the still takes the size of the frame that arrives.
    grabber.RequestStill(path);
    // The last two fields are the camera's JPEG and its length. They are empty here, so the still
    // has to come from the pixels themselves.
    const CFrameView view{frame.data(), qint32(frame.size()), width, height, stride, nullptr, 0};
    QCOMPARE(grabber.FrameCB(0.0, view), S_OK);
    QVERIFY(written);
    const QImage still(path);
    QCOMPARE(still.size(), QSize(width, height));
    for (int band = 0; band < height / 4; ++band) {
        // The second row of each band is read, not its edge, where JPEG may mix in the colour of
        // the next band.
        const int y = band * 4 + 1;
        const QColor expected = y < wholeRows ? BandColour(band) : QColor(255, 255, 255);
        const QColor got = still.pixelColor(width / 2, y);
        QVERIFY2(
            std::abs(got.red() - expected.red()) <= 12 && std::abs(got.green() - expected.green()) <= 12 &&
                std::abs(got.blue() - expected.blue()) <= 12,
            qPrintable(QStringLiteral("row %1: %2, expected %3").arg(y).arg(got.name(), expected.name())));
    }
}

void TestGrabberCallback::jpegFramesGiveWholeStillsAndNeverReadPastTheirLength_data()
{
    QTest::addColumn<QByteArray>("damage");  // of the camera's first frame after the request
    QTest::newRow("a whole frame") << QByteArray("none");
    QTest::newRow("a frame cut short") << QByteArray("cut");
    QTest::newRow("a corrupt frame") << QByteArray("corrupt");
    QTest::newRow("a frame that is no JPEG") << QByteArray("junk");
}

// A still is taken only from a frame that decodes cleanly: a damaged one (which would give
// a still with a grey band) is skipped, the request kept for the next frame, and nothing
// told; the still then is that next frame, whole.
void TestGrabberCallback::jpegFramesGiveWholeStillsAndNeverReadPastTheirLength()
{
    QFETCH(QByteArray, damage);
    // The camera's frames, 960 × 720, and the live view's reduced decode beside them: a
    // first frame as the row says, then a whole one of another colour.
    const auto cameraFrame = [](QColor colour) {
        QImage picture(960, 720, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 90);
        return std::vector<unsigned char>(jpeg.begin(), jpeg.end());
    };
    // The two frames have red and blue exchanged, so the colour of the finished still tells which
    // of them it was made from.
    const std::vector<unsigned char> whole = cameraFrame(QColor(200, 60, 40));
    std::vector<unsigned char> first = cameraFrame(QColor(40, 60, 200));
    // Junk is made here because it isn't a damaged JPEG but no JPEG at all. The other names,
    // "none" included, go through DamagedJpeg(); the result of DamageFromName() is dereferenced
    // unchecked, so a new row needs a name it knows.
    if (damage == "junk")
        first.assign(4096, 0x5A);
    else
        first =
            fakecam::DamagedJpeg(first.data(), first.size(), *fakecam::DamageFromName(damage.toStdString()));
    // The live picture is black and only 480 × 360. A still wrongly made from it would fail both
    // the size check and the colour check.
    std::vector<unsigned char> live(std::size_t(480) * 3 * 360, 0);
    // The view is built from plain pointers into the vectors, so `live` and the camera frame
    // passed in must outlive its use.
    const auto view = [&](const std::vector<unsigned char>& camera) {
        return CFrameView{live.data(),   qint32(live.size()),  480, 360, 480 * 3,
                          camera.data(), qint32(camera.size())};
    };
    CGrabberCallback grabber;
    QList<Done> done;
    grabber.SetStillDone([&](quint64 request, const QString& path, bool ok) {
        done.append({request, path, ok});
    });
    RecordingModalSeam user;
    const QString path = Path(QStringLiteral("whole.jpg"));
    grabber.RequestStill(path);
    QCOMPARE(grabber.FrameCB(0.0, view(first)), S_OK);
    const bool taken = damage == "none";
    QCOMPARE(done.size(), taken ? 1 : 0);
    if (!taken) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(grabber.FrameCB(0.0, view(whole)), S_OK);
        QCOMPARE(done.size(), 1);
    }
    QVERIFY(done[0].written);
    QCOMPARE(done[0].path, path);
    // Skipping a damaged frame is no failure for the user to hear of, so no box may appear, even
    // when the first frame was unusable.
    QVERIFY(user.boxes().isEmpty());
    const QImage still(path);
    QCOMPARE(still.size(), QSize(960, 720));
    // The first frame's colour when it was whole, the next one's else; top to bottom, no band.
    const QColor expected = taken ? QColor(40, 60, 200) : QColor(200, 60, 40);
    // Rows near the top, in the middle and near the bottom are read, because a JPEG decoded only
    // in part goes wrong from some row downwards.
    for (const int y : {10, 360, 710}) {
        const QColor got = still.pixelColor(480, y);
        QVERIFY2(std::abs(got.red() - expected.red()) <= 12 &&
                     std::abs(got.green() - expected.green()) <= 12 &&
                     std::abs(got.blue() - expected.blue()) <= 12,
                 qPrintable(QStringLiteral("row %1: %2").arg(y).arg(got.name())));
    }
    // The request was one: no second still from a later frame.
    QCOMPARE(grabber.FrameCB(0.0, view(whole)), S_OK);
    QCOMPARE(done.size(), 1);
}

void TestGrabberCallback::blackWhiteAveragesGreenAndRed_data()
{
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("grey");
    // (100 + 201) / 2 is 150.5, and the integer division drops the half.
    QTest::newRow("mean of green and red, rounded down") << 10 << 100 << 201 << 150;
    // The sum, 510, doesn't fit in a byte. Added in eight bits it would wrap to 254 and give 127
    // instead of 255.
    QTest::newRow("no overflow at the top") << 0 << 255 << 255 << 255;
    QTest::newRow("blue alone never counts") << 255 << 0 << 0 << 0;
    QTest::newRow("blue never counts with others") << 0 << 0 << 1 << 0;
}

void TestGrabberCallback::blackWhiteAveragesGreenAndRed()
{
    QFETCH(int, blue);
    QFETCH(int, green);
    QFETCH(int, red);
    QFETCH(int, grey);
    auto frame = FlatFrame(quint8(blue), quint8(green), quint8(red));
    // The header points into `frame`, and the transform writes its result there, so the vector
    // itself is checked afterwards.
    CFrameHeader header{frame.data(), kFrameWidth, kFrameHeight, kFrameStride};
    CGrabberCallback::SetBlackWhite(1);
    BlackWhiteTransform(&header);
    // The first, middle and last pixels are checked. Half the frame's size is a multiple of three,
    // so each index starts on a blue byte.
    for (std::size_t i : {std::size_t(0), frame.size() / 2, frame.size() - 3}) {
        QCOMPARE(int(frame[i]), grey);
        QCOMPARE(int(frame[i + 1]), grey);
        QCOMPARE(int(frame[i + 2]), grey);
    }
}

void TestGrabberCallback::blackWhiteOffLeavesFramesUntouched()
{
    const auto original = NumberedFrame();
    auto frame = original;
    CFrameHeader header{frame.data(), kFrameWidth, kFrameHeight, kFrameStride};
    BlackWhiteTransform(&header);
    QVERIFY(frame == original);
    BlackWhiteTransform(nullptr);  // no frame: nothing to do
    // The same header is used again with the flag on: the frame changing now shows that it was the
    // flag, not a faulty header, that kept it as it was.
    CGrabberCallback::SetBlackWhite(1);
    BlackWhiteTransform(&header);
    QVERIFY(frame != original);
}

void TestGrabberCallback::blackWhiteWalksOnlyTheFramesOwnPixels()
{
    // A 2 × 2 frame with rows 8 bytes apart: the two padding bytes of each row are not pixels.
    std::vector<unsigned char> frame = {10, 100, 200, 0, 50, 150, 0xAB, 0xCD, 1, 2, 3, 4, 5, 6, 0xAB, 0xCD};
    CFrameHeader header{frame.data(), 2, 2, 8};
    CGrabberCallback::SetBlackWhite(1);
    BlackWhiteTransform(&header);
    // The first pixel gives (100 + 200) / 2 = 150 and the second (50 + 150) / 2 = 100. In the next
    // row 2 and 3 give 2, and 5 and 6 give 5. The padding must come through as it was.
    const std::vector<unsigned char> expected = {150, 150, 150, 100, 100, 100, 0xAB, 0xCD,
                                                 2,   2,   2,   5,   5,   5,   0xAB, 0xCD};
    QVERIFY(frame == expected);
}

void TestGrabberCallback::blackWhiteGivesEveryPixelItsOwnMean_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("walk");  // the header's stride
    QTest::newRow("a whole frame") << kFrameWidth << kFrameHeight << kFrameStride;
    // 37 pixels take 111 bytes, so each row of 116 ends in five bytes of padding.
    QTest::newRow("rows that end between blocks, padded") << 37 << 5 << 116;
    // A frame that lies top row first, walked from its last row as the pipeline shows it.
    QTest::newRow("walked from the last row up") << kFrameWidth << kFrameHeight << -kFrameStride;
    QTest::newRow("padded, walked from the last row up") << 37 << 5 << -116;
}

void TestGrabberCallback::blackWhiteGivesEveryPixelItsOwnMean()
{
    // Every pixel different, checked against the rule pixel by pixel; the padding after
    // each row keeps its bytes.
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, walk);
    const int stride = std::abs(walk);
    std::vector<unsigned char> frame(std::size_t(stride) * height);
    quint32 seed = 12345;
    for (unsigned char& byte : frame) {
        // A small generator with a fixed seed, so a failure can be repeated. The unsigned product
        // wraps by definition, and the byte is taken from bits 16 to 23 because the lowest bits of
        // such a generator repeat after very few steps.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    const std::vector<unsigned char> original = frame;
    // With a negative stride the header must point at the row that lies last in memory. For 37 × 5
    // that is offset 4 × 116 = 464, and each step of -116 leads back to offset 0. Starting at the
    // front would walk out of the buffer.
    unsigned char* first = walk < 0 ? frame.data() + std::size_t(height - 1) * stride : frame.data();
    CFrameHeader header{first, width, height, walk};
    CGrabberCallback::SetBlackWhite(1);
    BlackWhiteTransform(&header);
    // The check goes through memory from the front whichever way the transform walked: each pixel
    // depends only on its own bytes, so the direction mustn't change the result.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < stride; ++x) {
            const std::size_t at = std::size_t(y) * stride + x;
            if (x >= width * 3) {
                QCOMPARE(frame[at], original[at]);
                continue;
            }
            // Steps back to the blue byte of the pixel: at x = 7 the remainder is 1, so the pixel
            // starts at 6. The mean is taken from the copy, as the transform has already
            // overwritten green and red in `frame`.
            const std::size_t pixel = at - x % 3;
            const int v = (original[pixel + 1] + original[pixel + 2]) / 2;
            QCOMPARE(int(frame[at]), v);
        }
    }
}

void TestGrabberCallback::requestsFromAnotherThreadAreHandedOverWhole()
{
    // The GUI thread asks while the streaming thread delivers frames: every still has its
    // own request's path and size, and every request is either written or replaced.
    CGrabberCallback grabber;
    // The callback runs on the streaming thread while this thread polls `done`, so both take this
    // lock. It guards nothing but the list.
    std::mutex doneLock;
    QList<Done> done;
    grabber.SetStillDone([&](quint64 request, const QString& path, bool written) {
        std::lock_guard lock(doneLock);
        done.append({request, path, written});
    });
    std::atomic<bool> stop{false};
    // The thread works on locals of this function by reference, so it has to be joined before the
    // function returns.
    std::thread streaming([&] {
        const auto frame = NumberedFrame();
        while (!stop.load())
            grabber.BufferCB(0.0, frame.data(), kFrameBytes);
    });
    constexpr int kRequests = 12;
    // Needs no lock: the callback doesn't touch it, and this thread reads it only after the last
    // request has been made.
    QHash<quint64, QPair<QString, int>> asked;
    for (int n = 0; n < kRequests; ++n) {
        // Widths run from 64 to 152 in steps of 8, one for each request. A still with the path of
        // one request and the size of another would therefore show.
        const int width = 64 + 8 * n;
        const QString path = Path(QStringLiteral("threaded-%1.jpg").arg(n));
        asked.insert(grabber.RequestStill(path, width, width * 3 / 4), {path, width});
        // The pause gives the streaming thread a chance to take some requests before they are
        // replaced. How many it takes is left open, and the checks don't depend on it.
        QTest::qSleep(3);
    }
    // The last request is never replaced, so its still comes, however slowly a loaded
    // machine writes it.
    const bool lastCame = WaitUntil(
        [&] {
            std::lock_guard lock(doneLock);
            // Relies on a new grabber numbering its requests from 1 upwards, so the twelfth has
            // number 12.
            return !done.isEmpty() && done.last().request == quint64(kRequests);
        },
        QStringLiteral("the still of the last request"));
    // Stopping and joining come before the check of lastCame. A failed QVERIFY returns at once,
    // and destroying a std::thread that is still joinable ends the whole program.
    stop = true;
    JoinWithin(streaming, QStringLiteral("the streaming thread to stop delivering frames"));
    QVERIFY(lastCame);

    std::lock_guard lock(doneLock);
    QVERIFY(!done.isEmpty());
    QCOMPARE(done.last().request, quint64(kRequests));
    // Only the stills reported are checked. A replaced request has no entry in `done`, so fewer
    // than twelve entries are as valid as twelve.
    for (const Done& still : done) {
        QVERIFY(still.written);
        QCOMPARE(still.path, asked.value(still.request).first);
        QCOMPARE(QImage(still.path).width(), asked.value(still.request).second);
    }
}

// Runs with a QCoreApplication and so needs no display; QImage and QColor work without a GUI
// application.
QTEST_GUILESS_MAIN(TestGrabberCallback)
#include "tst_GrabberCallback.moc"
