// The capture pipeline with the fake cameras: what it chooses, what reaches the preview
// and the stills, and that it comes apart cleanly whatever state it is in.

#include "CameraTests.h"
#include "FakeCameraDocument.h"
#include "RecordingModalSeam.h"

#include "capture/CameraFormat.h"
#include "capture/CameraList.h"
#include "capture/CaptureElements.h"
#include "capture/CaptureGraph.h"
#include "capture/GstHandle.h"
#include "capture/JpegFrames.h"
#include "capture/LatestFrame.h"
#include "capture/VideoPreview.h"
#include "platform/WindowChannel.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using namespace cameratests;
using capture::CapsHandle;
using capture::CVideoPreview;
using capture::FeatureList;

namespace {

// JPEG at quality 75 and the camera's trip through YUV move a flat colour a little.
constexpr int kStillTolerance = 14;

// A window with a preview control, as the video window has, with its channel open.
struct PreviewWindow {
    // Declaration order matters here. The window is built before the preview that is given it as
    // parent and before the channel that is opened on it, and on destruction the channel handle
    // goes first and the window last.
    QWidget window;
    CVideoPreview* preview = new CVideoPreview(&window);
    std::shared_ptr<platform::CWindowChannel> channel = platform::CWindowChannel::Open(&window);

    // The window is really shown, because a child of a hidden window gets no paint events and the
    // tests wait for drawn frames. The preview ends at 434 × 264, inside the 440 × 340 window, so
    // none of it is clipped.
    PreviewWindow()
    {
        window.resize(440, 340);
        preview->setGeometry(4, 4, 430, 260);
        window.show();
    }
};

// What the still-done and error calls brought, from the streaming thread.
struct Reports {
    // Guards the two lists, which the streaming thread appends to while the test thread polls
    // them. The error count needs no lock because it is atomic.
    std::mutex lock;
    QList<QPair<quint64, QString>> written;
    QStringList failed;
    std::atomic<int> errors{0};

    // Goes in before Build in the tests, so that no report can come before there is something to
    // record it. A failed still keeps only its path, so WrittenCount counts successes alone.
    void Attach(CCaptureGraph& graph)
    {
        graph.SetStillDone([this](quint64 request, const QString& path, bool ok) {
            std::lock_guard guard(lock);
            if (ok)
                written.append({request, path});
            else
                failed.append(path);
        });
        graph.SetStreamError([this](const QString&) { ++errors; });
    }
    // Takes the lock for one reading only, so it can be polled from WaitFor without holding up the
    // streaming thread for long.
    int WrittenCount()
    {
        std::lock_guard guard(lock);
        return int(written.size());
    }
    // Returns a copy made under the lock, since a reference could change under the reader. With
    // nothing written it gives request 0 and an empty path, which equals no accepted request,
    // because those have numbers other than 0.
    QPair<quint64, QString> LastWritten()
    {
        std::lock_guard guard(lock);
        return written.isEmpty() ? qMakePair(quint64(0), QString()) : written.last();
    }
};

// A graph for the preview of its own window, whose still reports are recorded.
struct ReportedGraph {
    PreviewWindow window;
    CCaptureGraph graph{640, 480, 15};
    Reports reports;
    // The tests take this struct apart with a structured binding, which goes by declaration order:
    // window, graph, reports. A member added or moved has to be followed in every such binding.
    ReportedGraph() { reports.Attach(graph); }
};

// One frame of the halves camera as the conversion stage hands it on (chroma taken as it
// lies), but turned bottom row first as it once was: 640 × 480 BGR, made by a pipeline of
// its own; empty when none came.
std::vector<unsigned char> BottomFirstHalvesFrame()
{
    // The flip comes after scaling and before the BGR caps, so the rows leave in reverse order but
    // otherwise as the conversion made them. The caps pin size, format and pixel shape, so that
    // the frame is 640 × 480 × 3 = 921600 bytes. A row of 1920 bytes is a multiple of four and so
    // has no padding.
    const capture::ElementHandle pipeline = capture::AdoptElement(gst_parse_launch(
        "fakecamerasrc kind=halves ! video/x-raw,format=YUY2,width=640,height=480,framerate=15/1 ! "
        "videoconvert chroma-mode=none ! videoscale add-borders=false ! videoflip video-direction=vert ! "
        "video/x-raw,format=BGR,width=640,height=480,pixel-aspect-ratio=1/1 ! appsink name=frames",
        nullptr));
    if (!pipeline)
        return {};
    // gst_bin_get_by_name returns a reference of its own, which the handle gives back at the end
    // of the function.
    const capture::ElementHandle sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "frames"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    GstSample* sample = nullptr;
    // The state change runs on in the background, so the pull waits up to five seconds for the
    // first frame and leaves the sample null when none comes. The signal call is variadic and
    // converts nothing, hence the cast to the 64-bit type the signal expects.
    g_signal_emit_by_name(sink.get(), "try-pull-sample", GstClockTime(5 * GST_SECOND), &sample);
    const capture::SampleHandle held(sample);
    std::vector<unsigned char> frame;
    GstMapInfo map;
    // The sample is tested first, so a null one is never asked for its buffer. The bytes are
    // copied because the mapped pointer is valid only until the unmap; a failed map leaves the
    // vector empty, which the caller's size check catches.
    if (held && gst_buffer_map(gst_sample_get_buffer(held.get()), &map, GST_MAP_READ)) {
        frame.assign(map.data, map.data + map.size);
        gst_buffer_unmap(gst_sample_get_buffer(held.get()), &map);
    }
    // An element has to be back in the NULL state before its last reference goes, and the pipeline
    // handle lets go at the return.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return frame;
}

// A file that can't be opened gives the same empty array as an empty file, so a caller comparing
// two files must first check that one of them holds something.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A camera's JPEG frame as many cameras send it: every Huffman table (DHT segment) before
// the picture's data left out, so the decoder must take the standard ones.
GstPadProbeReturn StripHuffmanTables(GstPad*, GstPadProbeInfo* info, gpointer removed)
{
    // The buffer belongs to the probe's info until it is replaced below. If it can't be mapped,
    // the frame passes on unchanged and is not counted.
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    QByteArray stripped;
    // The first two bytes are the start-of-image marker, which has no length field, so they are
    // copied as they are and the walk over the segments begins behind them.
    gsize at = 2;
    stripped.append(reinterpret_cast<const char*>(map.data), 2);
    // Each header segment starts with 0xFF, a marker byte and a two-byte length, so four bytes
    // must be left to read one. The walk ends at 0xDA, the start of scan: the compressed data
    // behind it isn't divided into segments with lengths.
    while (at + 4 <= map.size && map.data[at] == 0xFF && map.data[at + 1] != 0xDA) {
        // The stored length is big-endian and counts its own two bytes but not the marker's two,
        // hence the 2 added. Length bytes 01 A2 give 418, and the next segment begins 420 bytes
        // further on.
        const gsize length = (gsize(map.data[at + 2]) << 8 | map.data[at + 3]) + 2;
        // Marker 0xC4 is a Huffman table segment: it is counted and not copied. The counter is
        // atomic because the probe runs on the streaming thread while the test reads it from its
        // own.
        if (map.data[at + 1] == 0xC4)
            ++*static_cast<std::atomic<int>*>(removed);
        else
            stripped.append(reinterpret_cast<const char*>(map.data + at), qsizetype(length));
        at += length;
    }
    // Everything from the start of scan on is copied untouched, the end marker included. The check
    // also covers a walk that ended exactly at, or past, the end of the data.
    if (at < map.size)
        stripped.append(reinterpret_cast<const char*>(map.data + at), qsizetype(map.size - at));
    gst_buffer_unmap(buffer, &map);
    // The shorter frame needs a buffer of its own, and it takes over the old one's metadata so
    // that it keeps its place in the stream. Offset and size are 0 because no memory is copied
    // from the old buffer, only what describes it.
    GstBuffer* replaced = gst_buffer_new_memdup(stripped.constData(), gsize(stripped.size()));
    gst_buffer_copy_into(replaced, buffer, GST_BUFFER_COPY_METADATA, 0, 0);
    // Putting another buffer into the info hands the pipeline the new reference and leaves the old
    // one to the probe, which has to drop it here or each frame would leak.
    gst_buffer_unref(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = replaced;
    return GST_PAD_PROBE_OK;
}

// Waits for both signs of a picture, a frame painted and a frame to read back, because callers go
// on to examine ShownFrame at once. It returns false if they don't come within WaitFor's limit.
bool ShowsFrames(CVideoPreview* preview)
{
    return WaitFor([&] { return preview->FramesDrawn() > 0 && !preview->ShownFrame().isNull(); });
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name. init and cleanup run around each row, not just
// each test, so every row starts with its own directory and seam.
class TestCaptureGraph : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitFakeCameras(); }
    void init()
    {
        // The switch is a global that outlives the graph, so a test that ended in grey would
        // otherwise tint the next one. The cameras are put back to the plain halves camera for the
        // same reason; a test that needs others names them before it builds.
        g_blackWhite = 0;
        UseCameras("halves");
        // Replacing the old object deletes the previous test's directory and its files. Tests rely
        // on starting empty, for instance where they check that no still was written.
        m_dir = std::make_unique<QTemporaryDir>();
        m_seam = std::make_unique<RecordingModalSeam>();
    }
    // No still here may fail: a box that would tell one is answered at once by the seam
    // and fails the test, instead of waiting on screen for a user until CTest's limit.
    void cleanup()
    {
        // The list is copied out first because the seam that holds it is destroyed on the next
        // line. That comes before the check, which leaves the function when it fails.
        const QList<RecordingModalSeam::RecordedBox> boxes = m_seam->boxes();
        m_seam.reset();
        // first() may not be called on an empty list, so the message falls back to an empty string
        // when there was no box.
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.isEmpty() ? QString() : boxes.first().request.text));
    }

    void formatChosenFromWhatTheCameraOffers_data();
    void formatChosenFromWhatTheCameraOffers();
    void offeredSizesAreListedLargestFirstEachOnce();
    void camerasAreListedByNameWithPathAndSizes();
    void jpegFramesGiveAReducedLiveViewAndWholeStills_data();
    void jpegFramesGiveAReducedLiveViewAndWholeStills();
    void liveViewOfAJpegCameraIsDecodedReduced_data();
    void liveViewOfAJpegCameraIsDecodedReduced();
    void chosenSizeOfARawCameraGivesStillsOfThatSize();
    void damagedCameraFramesNeverBecomeStills_data();
    void damagedCameraFramesNeverBecomeStills();
    void stillAndPreviewShowTheCameraUprightInItsColours();
    void stillIsByteForByteTheStillOfTheFrameBottomFirst();
    void blackWhiteStillIsGreyFromTheNextFrame();
    void stillAskedAtAnotherSizeIsResampledFromTheWholeFrame();
    void requestsWithoutFramesWriteNothingUntilOneComes();
    void noCameraBuildsNothingAndTearsDown();
    void firstCameraWithReadablePropertiesIsUsed_data();
    void firstCameraWithReadablePropertiesIsUsed();
    void missingMp3EncoderFailsTheBuildYetShowsThePicture();
    void unplugIsReportedAndTearsDownCleanly();
    void tearDownToleratesEveryState();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingModalSeam> m_seam;
};

// The whole path once through: Build, Connect and Run in that order, then the same picture checked
// in the frame held by the preview, in what the control paints and in the still read back from
// disk.
void TestCaptureGraph::stillAndPreviewShowTheCameraUprightInItsColours()
{
    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
    // Whether sound is part of the graph depends on the machine, so both results count as success.
    // Anything else is shown in hexadecimal, the usual way to read such codes.
    const int built = graph.Build(window.preview, 1, 1);
    QVERIFY2(built == CCaptureGraph::kBuiltWithoutAudio || built == CCaptureGraph::kBuiltWithAudio,
             qPrintable(QString::number(built, 16)));
    QCOMPARE(graph.Owner(), window.preview);
    QVERIFY(graph.HasMp3Encoder());
    QCOMPARE(graph.VideoDeviceName(), QStringLiteral("Fake Camera 1 (halves)"));
    QCOMPARE(graph.Connect(), capture::S_OK);
    QCOMPARE(graph.Run(), capture::S_OK);

    QVERIFY(ShowsFrames(window.preview));
    QString why;
    // The limit is 8 here and 14 for stills, because the preview's frame hasn't been through the
    // still's JPEG compression. The false asks for colour; the black and white test passes true.
    QVERIFY2(ShowsHalves(window.preview->ShownFrame(), false, 8, &why), qPrintable(why));
    // What the control paints, as the user sees it.
    QVERIFY2(ShowsHalves(window.preview->grab().toImage(), false, 8, &why), qPrintable(why));

    const QString path = m_dir->filePath(QStringLiteral("colour.jpg"));
    // A graph that takes the request answers with a number other than 0, and the report must bring
    // back that same number with the path.
    const quint64 request = graph.RequestStill(path, 640, 480);
    QVERIFY(request != 0);
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 1; }));
    QCOMPARE(reports.LastWritten(), qMakePair(request, path));
    const QImage still(path);
    QCOMPARE(still.size(), QSize(640, 480));
    QVERIFY2(ShowsHalves(still, false, kStillTolerance, &why), qPrintable(why));
    QCOMPARE(reports.errors.load(), 0);
}

void TestCaptureGraph::stillIsByteForByteTheStillOfTheFrameBottomFirst()
{
    // The oracle: the camera's frame as the conversion stage always gave it, bottom row
    // first, written by a grabber that copies it as it comes. The halves camera shows one
    // picture, so any of its frames makes the same still.
    const std::vector<unsigned char> frame = BottomFirstHalvesFrame();
    // BufferCB is told below that it gets kFrameBytes bytes, so a missing or short frame has to
    // stop the test before it would be read past its end.
    QCOMPARE(qsizetype(frame.size()), qsizetype(capture::kFrameBytes));
    const QString expectedPath = m_dir->filePath(QStringLiteral("oracle.jpg"));
    CGrabberCallback oracle;
    oracle.RequestStill(expectedPath, 640, 480);
    // The grabber is called directly, with no graph or streaming thread behind it. The file is
    // read straight afterwards without waiting, so the test counts on the still being written
    // before BufferCB returns.
    QCOMPARE(oracle.BufferCB(0.0, frame.data(), capture::kFrameBytes), capture::S_OK);
    const QByteArray expected = FileBytes(expectedPath);
    // Without this check, two files that were both missing would compare as equal at the end of
    // the test.
    QVERIFY(!expected.isEmpty());
    // Its rows are in the picture's order once decoded: red at the top left.
    QString why;
    QVERIFY2(ShowsHalves(QImage(expectedPath), false, kStillTolerance, &why), qPrintable(why));

    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
    graph.Build(window.preview, 1, 1);
    QCOMPARE(graph.Connect(), capture::S_OK);
    QCOMPARE(graph.Run(), capture::S_OK);
    QVERIFY(ShowsFrames(window.preview));
    const QString path = m_dir->filePath(QStringLiteral("still.jpg"));
    graph.RequestStill(path, 640, 480);
    QVERIFY2(WaitFor([&] { return reports.WrittenCount() == 1; }), "the still was not written in time");
    // The whole files are compared, so a difference in the encoder's settings or headers fails
    // just as one in the picture does. No tolerance applies.
    QVERIFY2(FileBytes(path) == expected, "the pipeline's still differs from the frame's still bottom first");
}

void TestCaptureGraph::blackWhiteStillIsGreyFromTheNextFrame()
{
    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
    graph.Build(window.preview, 1, 1);
    graph.Connect();
    graph.Run();
    QVERIFY(ShowsFrames(window.preview));

    graph.SetBlackWhite(1);
    const QString path = m_dir->filePath(QStringLiteral("grey.jpg"));
    graph.RequestStill(path, 640, 480);
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 1; }));
    QString why;
    QVERIFY2(ShowsHalves(QImage(path), true, kStillTolerance, &why), qPrintable(why));
    // The preview turns grey too.
    QVERIFY(WaitFor([&] { return ShowsHalves(window.preview->ShownFrame(), true, 8, &why); }));

    graph.SetBlackWhite(0);
    // As the user does: back in colour once the picture shows it. A frame turned grey just
    // before the switch may still be on its way to the grabber until then.
    QVERIFY2(WaitFor([&] { return ShowsHalves(window.preview->ShownFrame(), false, 8, &why); }),
             "the preview did not turn back to colour");
    const QString colour = m_dir->filePath(QStringLiteral("colour-again.jpg"));
    graph.RequestStill(colour, 640, 480);
    // The count runs on through the test: the grey still was the first, so the coloured one makes
    // it 2.
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 2; }));
    QVERIFY2(ShowsHalves(QImage(colour), false, kStillTolerance, &why), qPrintable(why));
}

// 320 × 240 to 640 × 480 doubles both sides, so the picture keeps its shape and the halves must
// lie where they always do. A still cut from part of the frame would fail ShowsHalves.
void TestCaptureGraph::stillAskedAtAnotherSizeIsResampledFromTheWholeFrame()
{
    // The quarter-size camera can't give 640 × 480: its frames come at their own size, and
    // a still asked for at 640 × 480 is resampled from the whole frame.
    UseCameras("qvga");
    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
    QVERIFY(graph.Build(window.preview, 1, 1) != CCaptureGraph::kNoCamera);
    QCOMPARE(graph.Connect(), capture::S_OK);
    graph.Run();
    const QString path = m_dir->filePath(QStringLiteral("stretched.jpg"));
    graph.RequestStill(path, 640, 480);
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 1; }));
    const QImage still(path);
    QCOMPARE(still.size(), QSize(640, 480));
    QString why;
    QVERIFY2(ShowsHalves(still, false, kStillTolerance, &why), qPrintable(why));
}

// The grabber holds one open request at a time: the second takes the first one's place, and the
// first is never answered, neither as written nor as failed.
void TestCaptureGraph::requestsWithoutFramesWriteNothingUntilOneComes()
{
    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
    graph.Build(window.preview, 1, 1);
    graph.Connect();
    // Not running: no frames come, so the requests wait.
    const QString first = m_dir->filePath(QStringLiteral("first.jpg"));
    const QString later = m_dir->filePath(QStringLiteral("later.jpg"));
    graph.RequestStill(first, 640, 480);
    const quint64 laterRequest = graph.RequestStill(later, 640, 480);
    // Long enough for several frames at 15 a second if any were flowing. qWait keeps the event
    // loop running, so calls queued to this thread would be delivered too.
    QTest::qWait(300);
    QCOMPARE(reports.WrittenCount(), 0);
    QVERIFY(QDir(m_dir->path()).isEmpty());

    graph.Run();
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 1; }));
    // The number and path must be those of the later request. That the earlier one stays
    // unanswered is checked below, once the preview has drawn a frame and after a further look at
    // the count and the directory.
    QCOMPARE(reports.LastWritten(), qMakePair(laterRequest, later));
    QVERIFY(ShowsFrames(window.preview));
    QCOMPARE(reports.WrittenCount(), 1);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("later.jpg")});
}

// Like an 8 MP document camera on USB 2: its full size only as JPEG, raw only when small.
constexpr char kDocumentCamera[] =
    "image/jpeg, width=(int)3264, height=(int)2448, framerate=(fraction)15/1; "
    "image/jpeg, width=(int)2592, height=(int)1944, framerate=(fraction)15/1; "
    "image/jpeg, width=(int)1920, height=(int)1080, framerate=(fraction)30/1; "
    "image/jpeg, width=(int)1280, height=(int)960, framerate=(fraction)30/1; "
    "image/jpeg, width=(int)640, height=(int)480, framerate=(fraction)30/1; "
    "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)30/1; "
    "video/x-raw, format=(string)YUY2, width=(int)1280, height=(int)720, framerate=(fraction)10/1";

void TestCaptureGraph::formatChosenFromWhatTheCameraOffers_data()
{
    // Each row streams its values in the order of these columns: offered, chosen, asked, jpeg. An
    // empty QSize in the second stands for no choice by the user.
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QSize>("chosen");
    QTest::addColumn<QByteArray>("asked");  // empty: the camera keeps its own formats
    QTest::addColumn<bool>("jpeg");

    const QByteArray halves =
        "video/x-raw, format=(string){ YUY2, I420 }, width=(int)640, height=(int)480, "
        "framerate=(fraction)[ 1/1, 30/1 ]";
    // Only the rate is narrowed, from 1 to 30 down to 15. The expected caps keep both pixel
    // formats, so which of them is used stays open for the pipeline to negotiate.
    QTest::newRow("nothing chosen: 640 × 480 at 15, raw")
        << halves << QSize()
        << QByteArray(
               "video/x-raw, format=(string){ YUY2, I420 }, width=(int)640, height=(int)480, "
               "framerate=(fraction)15/1")
        << false;
    QTest::newRow("640 × 480 chosen: the highest rate up to 30")
        << halves << QSize(640, 480)
        << QByteArray(
               "video/x-raw, format=(string){ YUY2, I420 }, width=(int)640, height=(int)480, "
               "framerate=(fraction)30/1")
        << false;
    QTest::newRow("a size not offered: the default")
        << halves << QSize(1280, 960)
        << QByteArray(
               "video/x-raw, format=(string){ YUY2, I420 }, width=(int)640, height=(int)480, "
               "framerate=(fraction)15/1")
        << false;
    // The usual 15 isn't on offer for this size, only 30, so the rate gives way and not the size
    // or the raw format.
    QTest::newRow("document camera, nothing chosen: 640 × 480 raw at its rate")
        << QByteArray(kDocumentCamera) << QSize()
        << QByteArray(
               "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)30/1")
        << false;
    QTest::newRow("full size: JPEG only")
        << QByteArray(kDocumentCamera) << QSize(3264, 2448)
        << QByteArray("image/jpeg, width=(int)3264, height=(int)2448, framerate=(fraction)15/1") << true;
    // The raw entry at this size runs at 10, below the 15 that raw must reach, so the added JPEG
    // entry wins. Of its rates 60, 30 and 25, the highest that isn't above 30 is taken.
    QTest::newRow("raw too slow at 10: JPEG where there is one")
        << QByteArray(kDocumentCamera + QByteArray("; image/jpeg, width=(int)1280, height=(int)720, "
                                                   "framerate=(fraction){ 60/1, 30/1, 25/1 }"))
        << QSize(1280, 720)
        << QByteArray("image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1") << true;
    QTest::newRow("raw too slow and no JPEG: raw all the same")
        << QByteArray(kDocumentCamera) << QSize(1280, 720)
        << QByteArray(
               "video/x-raw, format=(string)YUY2, width=(int)1280, height=(int)720, framerate=(fraction)10/1")
        << false;
    QTest::newRow("without 640 × 480: the largest size")
        << QByteArray(
               "video/x-raw, format=(string)RGB, width=(int)320, height=(int)240, framerate=(fraction)30/1; "
               "video/x-raw, format=(string)RGB, width=(int)160, height=(int)120, framerate=(fraction)30/1")
        << QSize()
        << QByteArray(
               "video/x-raw, format=(string)RGB, width=(int)320, height=(int)240, framerate=(fraction)30/1")
        << false;
    // Neither 120 nor 60 is within the limit of 30, so the choice is the one nearest above it, 60.
    QTest::newRow("only faster than 30: the slowest of those")
        << QByteArray("image/jpeg, width=(int)800, height=(int)600, framerate=(fraction){ 120/1, 60/1 }")
        << QSize(800, 600)
        << QByteArray("image/jpeg, width=(int)800, height=(int)600, framerate=(fraction)60/1") << true;
    // The upper ends of both ranges make the chosen size, 1600 × 1200, and the caps asked for must
    // hold it as fixed numbers. The rate range runs to 60 but is cut to 30.
    QTest::newRow("a range of sizes and rates")
        << QByteArray(
               "image/jpeg, width=(int)[ 16, 1600 ], height=(int)[ 16, 1200 ], "
               "framerate=(fraction)[ 1/1, 60/1 ]")
        << QSize(1600, 1200)
        << QByteArray("image/jpeg, width=(int)1600, height=(int)1200, framerate=(fraction)30/1") << true;
    // Caps of ANY name no size, rate or format, so nothing can be picked even though a size was
    // chosen. The empty third value sends the test into its other branch.
    QTest::newRow("nothing told: its own formats")
        << QByteArray("ANY") << QSize(640, 480) << QByteArray() << false;

    // Raw before JPEG at the classic size, whichever the camera lists first, and raw from
    // exactly 15 a second up: at 14 the JPEG frames are taken.
    const QByteArray jpegFirst =
        "image/jpeg, width=(int)640, height=(int)480, framerate=(fraction){ 30/1, 15/1 }; "
        "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction){ 15/1, 5/1 "
        "}";
    QTest::newRow("JPEG listed first, nothing chosen: 640 × 480 raw at 15")
        << jpegFirst << QSize()
        << QByteArray(
               "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)15/1")
        << false;
    QTest::newRow("JPEG listed first, 640 × 480 chosen: raw at exactly 15")
        << jpegFirst << QSize(640, 480)
        << QByteArray(
               "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)15/1")
        << false;
    QTest::newRow("raw at exactly 15 at a chosen size, JPEG faster: raw")
        << QByteArray(
               "image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1; "
               "video/x-raw, format=(string)YUY2, width=(int)1280, height=(int)720, framerate=(fraction)15/1")
        << QSize(1280, 720)
        << QByteArray(
               "video/x-raw, format=(string)YUY2, width=(int)1280, height=(int)720, framerate=(fraction)15/1")
        << false;
    QTest::newRow("raw at 14 at a chosen size: JPEG")
        << QByteArray(
               "image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1; "
               "video/x-raw, format=(string)YUY2, width=(int)1280, height=(int)720, framerate=(fraction)14/1")
        << QSize(1280, 720)
        << QByteArray("image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1") << true;
    // The classic size is kept even where it exists only as JPEG, so the preference for raw
    // applies within a size and doesn't rule the size out.
    QTest::newRow("640 × 480 only in JPEG at 15, nothing chosen: that JPEG")
        << QByteArray("image/jpeg, width=(int)640, height=(int)480, framerate=(fraction)15/1") << QSize()
        << QByteArray("image/jpeg, width=(int)640, height=(int)480, framerate=(fraction)15/1") << true;
}

void TestCaptureGraph::formatChosenFromWhatTheCameraOffers()
{
    QFETCH(QByteArray, offered);
    QFETCH(QSize, chosen);
    QFETCH(QByteArray, asked);
    QFETCH(bool, jpeg);
    // A string that doesn't parse gives null caps, so the check below catches a mistyped row
    // before it is taken for a wrong choice.
    const CapsHandle caps(gst_caps_from_string(offered.constData()));
    QVERIFY(caps);
    const capture::CameraFormat format = capture::ChooseCameraFormat(caps.get(), chosen);
    QVERIFY(format.caps);
    // gst_caps_to_string allocates its result, which the handle frees. The text serves only as the
    // message when a comparison fails.
    const capture::TextHandle got(gst_caps_to_string(format.caps.get()));
    if (asked.isEmpty()) {
        QVERIFY2(gst_caps_is_any(format.caps.get()), got.get());
        QVERIFY(format.size.isEmpty());
    } else {
        const CapsHandle expected(gst_caps_from_string(asked.constData()));
        // Compared as caps and not as text, so the order of the fields and the spacing in the row
        // don't matter.
        QVERIFY2(gst_caps_is_equal(format.caps.get(), expected.get()), got.get());
        int width = 0;
        int height = 0;
        // The expected size is read from the row's own caps, which spares a further column. That
        // works because each row names one fixed width and height; a range or list would leave
        // both at 0.
        gst_structure_get_int(gst_caps_get_structure(expected.get(), 0), "width", &width);
        gst_structure_get_int(gst_caps_get_structure(expected.get(), 0), "height", &height);
        QCOMPARE(format.size, QSize(width, height));
    }
    QCOMPARE(format.jpeg, jpeg);
}

void TestCaptureGraph::offeredSizesAreListedLargestFirstEachOnce()
{
    const CapsHandle caps(gst_caps_from_string(kDocumentCamera));
    // Seven entries give six sizes, as 640 × 480 is offered both raw and as JPEG. 1280 × 960
    // stands before 1280 × 720: the widths are equal, so the height decides.
    const QList<QSize> expected{{3264, 2448}, {2592, 1944}, {1920, 1080},
                                {1280, 960},  {1280, 720},  {640, 480}};
    QCOMPARE(capture::OfferedFrameSizes(caps.get()), expected);
    // ANY holds no structures to read sizes from, so the list must come back empty and not fail.
    const CapsHandle any(gst_caps_new_any());
    QVERIFY(capture::OfferedFrameSizes(any.get()).isEmpty());
}

void TestCaptureGraph::camerasAreListedByNameWithPathAndSizes()
{
    // In the order found, the camera without properties left out as the pipeline skips it.
    UseCameras("qvga,noprops,halves");
    const QList<capture::CameraInfo> cameras = capture::ListCameras();
    // Checked before the entries are used, because the lines below index the list directly. The
    // names keep each camera's place among all the cameras, so the second entry is number 3.
    QCOMPARE(cameras.size(), 2);
    QCOMPARE(cameras[0].name, QStringLiteral("Fake Camera 1 (qvga)"));
    QCOMPARE(cameras[0].path, QStringLiteral("fake:1"));
    QCOMPARE(cameras[0].sizes, QList<QSize>{QSize(320, 240)});
    QCOMPARE(cameras[1].name, QStringLiteral("Fake Camera 3 (halves)"));
    QCOMPARE(cameras[1].sizes, QList<QSize>{QSize(640, 480)});
    // The graph numbers them the same way.
    PreviewWindow window;
    CCaptureGraph graph(640, 480, 15);
    // Build counts from 1 over the usable cameras, so 2 means cameras[1], the halves camera,
    // although it is the third in the full list.
    QVERIFY(graph.Build(window.preview, 2, 1) != CCaptureGraph::kNoCamera);
    QCOMPARE(graph.VideoDeviceName(), cameras[1].name);
}

void TestCaptureGraph::jpegFramesGiveAReducedLiveViewAndWholeStills_data()
{
    QTest::addColumn<bool>("withoutTables");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QSize>("camera");
    QTest::addColumn<QSize>("liveSize");
    const QSize large(1600, 1200);
    const QSize half(800, 600);
    // At 1600 × 1200 a half is 800 × 600 and still covers 640 × 480, while a quarter, 400 × 300,
    // would not.
    QTest::newRow("frames with their Huffman tables") << false << false << large << half;
    QTest::newRow("frames without Huffman tables") << true << false << large << half;
    QTest::newRow("grey") << false << true << large << half;
    // Half of 720 would be less than 480: the live view is the whole frame.
    QTest::newRow("a 1280 × 720 camera: whole") << false << false << QSize(1280, 720) << QSize(1280, 720);
}

void TestCaptureGraph::jpegFramesGiveAReducedLiveViewAndWholeStills()
{
    // A JPEG camera as the pipeline's own stages see it: the live view is decoded reduced
    // (1600 × 1200 at half the size), the still from the camera's frame whole.
    QFETCH(bool, withoutTables);
    QFETCH(bool, grey);
    QFETCH(QSize, camera);
    QFETCH(QSize, liveSize);
    // The scanner elements have to be registered before the pipeline text is parsed, as
    // gst_parse_launch looks each element up by name.
    QVERIFY(capture::RegisterCaptureElements());
    // The encoder stands in for the camera: behind it come the same stages in order, the reduced
    // decode, the transform, the grabber and the sink. With sync=false the sink passes frames on
    // as they arrive instead of holding them until their time on the clock.
    const QByteArray description =
        QStringLiteral(
            "fakecamerasrc kind=halves ! video/x-raw,width=640,height=480,framerate=15/1 ! videoconvert ! "
            "videoscale ! video/x-raw,format=RGB,width=%1,height=%2,pixel-aspect-ratio=1/1 ! jpegenc "
            "name=camera "
            "! scannerjpegpreview ! scannerframetransform name=transform ! scannerframegrabber name=grabber "
            "! "
            "appsink name=frames sync=false")
            .arg(camera.width())
            .arg(camera.height())
            .toLatin1();
    const capture::ElementHandle pipeline =
        capture::AdoptElement(gst_parse_launch(description.constData(), nullptr));
    QVERIFY(pipeline);
    // Each call returns a new reference that the handle gives back, often at the end of the same
    // statement. The element lives on because the pipeline holds one too.
    const auto element = [&](const char* name) {
        return capture::ElementHandle(gst_bin_get_by_name(GST_BIN(pipeline.get()), name));
    };
    std::atomic<int> tablesRemoved{0};
    if (withoutTables) {
        // The probe sits on the encoder's output, so the live decode and the still both get frames
        // without tables. It is added before the pipeline starts, so the first frame is stripped
        // as well.
        const capture::PadHandle out(gst_element_get_static_pad(element("camera").get(), "src"));
        gst_pad_add_probe(out.get(), GST_PAD_PROBE_TYPE_BUFFER, StripHuffmanTables, &tablesRemoved, nullptr);
    }
    // Set directly, since no CCaptureGraph takes part in this test; init puts it back to 0 before
    // the next one.
    g_blackWhite = grey ? 1 : 0;
    CGrabberCallback grabber;
    Reports reports;
    // Attach needs a graph, so the grabber is connected by hand. A failed still isn't recorded
    // here, and the test then fails when the wait for a written one runs out.
    grabber.SetStillDone([&](quint64 request, const QString& path, bool ok) {
        std::lock_guard guard(reports.lock);
        if (ok)
            reports.written.append({request, path});
    });
    capture::SetTransformCallback(element("transform").get(), BlackWhiteTransform);
    capture::SetGrabberCallback(element("grabber").get(), &grabber);
    const QString path = m_dir->filePath(QStringLiteral("whole.jpg"));
    // Asked before the pipeline starts, so it is open when the first frame comes. No size is
    // given, which means the frame's own: the camera's 1600 × 1200, not the 800 × 600 of the live
    // view.
    grabber.RequestStill(path);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);

    GstSample* sample = nullptr;
    g_signal_emit_by_name(element("frames").get(), "try-pull-sample", GstClockTime(5 * GST_SECOND), &sample);
    const capture::SampleHandle live(sample);
    QVERIFY(live);
    int width = 0;
    int height = 0;
    // The caps belong to the sample and aren't owned here; the live handle keeps them valid while
    // the size is read.
    const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(live.get()), 0);
    gst_structure_get_int(caps, "width", &width);
    gst_structure_get_int(caps, "height", &height);
    QCOMPARE(QSize(width, height), liveSize);
    // The pipeline must keep running until the still is reported, so it is stopped only after this
    // wait.
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 1; }));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    // Shows that the probe found tables to remove. Otherwise the row would pass with ordinary
    // frames and say nothing about the standard tables.
    if (withoutTables)
        QVERIFY(tablesRemoved > 0);

    // Every reader takes the still: Qt's, and libjpeg's without a warning.
    const QImage still(path);
    QCOMPARE(still.size(), camera);
    QString why;
    QVERIFY2(ShowsHalves(still, grey, kStillTolerance, &why), qPrintable(why));
    QVERIFY2(JpegReadsCleanly(path, &why), qPrintable(why));
}

// The live view's decode of a JPEG camera's frame: the largest of 1/2, 1/4, 1/8 that keeps
// both sides at least 640 × 480, the full size when none does; halves rounded up.
void TestCaptureGraph::liveViewOfAJpegCameraIsDecodedReduced_data()
{
    QTest::addColumn<QSize>("camera");
    QTest::addColumn<QSize>("live");
    // An eighth would be 408 × 306, below 640 × 480, so the quarter is the furthest reduction
    // allowed. The row below is close to the limit: its quarter is 648 × 486.
    QTest::newRow("3264 × 2448: a quarter") << QSize(3264, 2448) << QSize(816, 612);
    QTest::newRow("2592 × 1944: a quarter") << QSize(2592, 1944) << QSize(648, 486);
    // Height and width must both hold: a quarter would be 480 × 270, so it stays at the half.
    QTest::newRow("1920 × 1080: a half") << QSize(1920, 1080) << QSize(960, 540);
    QTest::newRow("1280 × 960: a half, exactly 640 × 480") << QSize(1280, 960) << QSize(640, 480);
    QTest::newRow("1280 × 720: whole, a half would be too low") << QSize(1280, 720) << QSize(1280, 720);
    // 1279 / 2 is 639.5 and 959 / 2 is 479.5, and rounding up brings both exactly to the minimum.
    // One pixel less on each side, in the next row, gives 639 × 479 and so the whole frame.
    QTest::newRow("1279 × 959: a half, rounded up to 640 × 480") << QSize(1279, 959) << QSize(640, 480);
    QTest::newRow("1278 × 958: whole, a half is too low") << QSize(1278, 958) << QSize(1278, 958);
    QTest::newRow("1281 × 961: a half, rounded up") << QSize(1281, 961) << QSize(641, 481);
    QTest::newRow("640 × 480: whole") << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("320 × 240: whole") << QSize(320, 240) << QSize(320, 240);
    QTest::newRow("8000 × 6000: an eighth at most") << QSize(8000, 6000) << QSize(1000, 750);
}

// Only the calculation is tested, with no camera or pipeline, so sizes can be tried that no fake
// camera offers.
void TestCaptureGraph::liveViewOfAJpegCameraIsDecodedReduced()
{
    QFETCH(QSize, camera);
    QFETCH(QSize, live);
    QCOMPARE(capture::CJpegFrameDecoder::ReducedSize(camera, capture::kLiveFrameAtLeast), live);
}

void TestCaptureGraph::chosenSizeOfARawCameraGivesStillsOfThatSize()
{
    // The quarter-size camera has no 640 × 480: it starts at its largest, and a still at
    // the frame's own size is that size, not stretched.
    UseCameras("qvga");
    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
    QVERIFY(graph.Build(window.preview, 1, 1) != CCaptureGraph::kNoCamera);
    // The size and the kind of frames are known as soon as Build has chosen the format, before
    // anything is connected or running.
    QCOMPARE(graph.FrameSize(), QSize(320, 240));
    QVERIFY(!graph.SendsJpeg());
    QCOMPARE(graph.Connect(), capture::S_OK);
    graph.Run();
    QVERIFY(ShowsFrames(window.preview));
    QCOMPARE(window.preview->ShownFrame().size(), QSize(320, 240));
    const QString path = m_dir->filePath(QStringLiteral("own.jpg"));
    // Without a size the still takes the frame's own. The test above asks the same camera for 640
    // × 480 and gets a resampled picture instead.
    graph.RequestStill(path);
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 1; }));
    const QImage still(path);
    QCOMPARE(still.size(), QSize(320, 240));
    QString why;
    QVERIFY2(ShowsHalves(still, false, kStillTolerance, &why), qPrintable(why));
}

void TestCaptureGraph::damagedCameraFramesNeverBecomeStills_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::newRow("frames cut short") << QByteArray("cut");
    QTest::newRow("corrupt frames") << QByteArray("corrupt");
}

// The document camera sends three frames of every four damaged, the first ones among them:
// libjpeg fills what it can't decode with grey. Each still is of a frame that decoded
// whole, so the desk below the page is the desk down to the last row; the live view shows
// every frame.
void TestCaptureGraph::damagedCameraFramesNeverBecomeStills()
{
    QFETCH(QByteArray, damage);
    // Set before the camera is built, and unset by the guard, because a failing check leaves the
    // function early and the later tests must not get damaged frames.
    qputenv("SCANNER_FAKE_DAMAGED_FRAMES", damage);
    const auto restore = qScopeGuard([] { qunsetenv("SCANNER_FAKE_DAMAGED_FRAMES"); });
    UseCameras("docam");
    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
    // Must come before Build, which is where the format is picked. The check on SendsJpeg below
    // makes sure that the frames really go through the JPEG path this test is about.
    graph.SetChosenSize(QSize(1280, 960));
    QVERIFY(graph.Build(window.preview, 1, 1) != CCaptureGraph::kNoCamera);
    QVERIFY(graph.SendsJpeg());
    QCOMPARE(graph.Connect(), capture::S_OK);
    graph.Run();
    QVERIFY(ShowsFrames(window.preview));
    constexpr int kStills = 4;
    // One still at a time: the next is asked for only when the last is written, since a newer
    // request would take the place of an open one and the count would never reach 4.
    for (int still = 1; still <= kStills; ++still) {
        graph.RequestStill(m_dir->filePath(QStringLiteral("still-%1.jpg").arg(still)));
        QVERIFY(WaitFor([&] { return reports.WrittenCount() == still; }));
        const QImage picture(reports.LastWritten().second);
        QCOMPARE(picture.size(), QSize(1280, 960));
        // The desk at the left edge, from the middle down: brown, not a decoder's grey.
        for (const double down : {0.5, 0.75, 0.99}) {
            // In a picture 960 rows high these are rows 479, 719 and 949. A frame cut short loses
            // its lower part, so the last row looked at is the one most likely to show it.
            const QColor desk = picture.pixelColor(8, int(down * (picture.height() - 1)));
            // Grey has equal red and blue, so their difference is near 0, while the brown of the
            // desk has clearly more red. Half the true difference leaves room for JPEG's colour
            // shifts and still tells the two apart.
            QVERIFY2(
                desk.red() - desk.blue() >= (fakecam::kDocumentDesk.r - fakecam::kDocumentDesk.b) / 2,
                qPrintable(QStringLiteral("still %1, %2 down: %3").arg(still).arg(down).arg(desk.name())));
        }
    }
}

// The grabber exists even when Build finds no camera, and TearDown is what releases it. Afterwards
// Run must refuse with an error, as it does on a graph that was never built.
void TestCaptureGraph::noCameraBuildsNothingAndTearsDown()
{
    UseCameras("none");
    PreviewWindow window;
    CCaptureGraph graph(640, 480, 15);
    QCOMPARE(graph.Build(window.preview, 1, 1), CCaptureGraph::kNoCamera);
    QVERIFY(graph.Owner() == nullptr);
    QVERIFY(graph.HasGrabber());
    graph.TearDown();
    QVERIFY(!graph.HasGrabber());
    QCOMPARE(graph.Run(), capture::E_FAIL);
}

void TestCaptureGraph::firstCameraWithReadablePropertiesIsUsed_data()
{
    QTest::addColumn<QByteArray>("cameras");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("the first of two") << QByteArray("page,halves") << QStringLiteral("Fake Camera 1 (page)");
    // The name keeps the camera's place in the full list, so skipping the first one gives number
    // 2, not 1.
    QTest::newRow("one without properties is skipped")
        << QByteArray("noprops,halves") << QStringLiteral("Fake Camera 2 (halves)");
}

void TestCaptureGraph::firstCameraWithReadablePropertiesIsUsed()
{
    QFETCH(QByteArray, cameras);
    QFETCH(QString, chosen);
    UseCameras(cameras.constData());
    PreviewWindow window;
    CCaptureGraph graph(640, 480, 15);
    QVERIFY(graph.Build(window.preview, 1, 1) != CCaptureGraph::kNoCamera);
    QCOMPARE(graph.VideoDeviceName(), chosen);
    QCOMPARE(graph.Connect(), capture::S_OK);
    graph.Run();
    QVERIFY(ShowsFrames(window.preview));
}

void TestCaptureGraph::missingMp3EncoderFailsTheBuildYetShowsThePicture()
{
    // Every MPEG-1 layer 3 encoder of this machine ranked out of reach for the test.
    FeatureList encoders(
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_AUDIO_ENCODER, GST_RANK_NONE));
    // MPEG-1 layer 3 is MP3; the caps pick out the encoders by what they can put out, so the test
    // needs no list of plugin names.
    const CapsHandle mp3(gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3"));
    // Keeps each rank beside its encoder, read before it is lowered. The registry is shared by the
    // whole process, so encoders left at rank none would make later tests fail that expect one.
    QList<QPair<GstPluginFeature*, guint>> lowered;
    for (GList* item = encoders.get(); item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (gst_element_factory_can_src_any_caps(factory, mp3.get())) {
            lowered.append(
                {GST_PLUGIN_FEATURE(factory), gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory))});
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
        }
    }
    // Declared after the encoder list and so run before that list is freed, while the features it
    // points to are still held. It also runs when a check below fails and returns early.
    const auto restore = qScopeGuard([&] {
        for (const auto& [feature, rank] : lowered)
            gst_plugin_feature_set_rank(feature, rank);
    });

    PreviewWindow window;
    CCaptureGraph graph(640, 480, 15);
    // Build reports the failure, yet the picture's part of the graph is already in place: Connect
    // and Run must still succeed and frames must be drawn.
    QCOMPARE(graph.Build(window.preview, 1, 1), capture::E_FAIL);
    QVERIFY(!graph.HasMp3Encoder());
    QVERIFY(graph.Owner() == nullptr);  // failed before the owner was recorded
    QCOMPARE(graph.Connect(), capture::S_OK);
    graph.Run();
    QVERIFY(ShowsFrames(window.preview));
}

void TestCaptureGraph::unplugIsReportedAndTearsDownCleanly()
{
    UseCameras("unplug");
    qputenv("SCANNER_FAKE_UNPLUG_FRAMES", "5");
    PreviewWindow window;
    // Held by pointer so that the graph can be destroyed at a chosen point, with the window and
    // the reports still there to be checked afterwards.
    auto graph = std::make_unique<CCaptureGraph>(640, 480, 15);
    Reports reports;
    reports.Attach(*graph);
    graph->Build(window.preview, 1, 1);
    graph->Connect();
    graph->Run();
    // Any number above 0 will do, since one lost camera may lead to more than one error message.
    QVERIFY(WaitFor([&] { return reports.errors.load() > 0; }));
    // A request after the camera went is never answered, and nothing waits for it.
    graph->RequestStill(m_dir->filePath(QStringLiteral("after.jpg")), 640, 480);
    // Destroys the graph while a request is still open and the stream has already failed. It has
    // to return without waiting for a frame, and the preview must no longer point to the graph's
    // frames.
    graph.reset();
    QVERIFY(window.preview->FrameSource() == nullptr);
    qunsetenv("SCANNER_FAKE_UNPLUG_FRAMES");
}

// One window serves all three graphs in turn, so each must let go of the preview for the next to
// use it. They stand for a graph never built, one built but not connected, and one running.
void TestCaptureGraph::tearDownToleratesEveryState()
{
    PreviewWindow window;
    {
        CCaptureGraph never(640, 480, 15);
        QCOMPARE(never.Connect(), capture::E_FAIL);
        QCOMPARE(never.Run(), capture::E_FAIL);
        // 0 is the number for a request that wasn't taken, as there is nothing yet to take it.
        QCOMPARE(never.RequestStill(QStringLiteral("x.jpg"), 640, 480), quint64(0));
    }
    {
        // No explicit TearDown: leaving the block destroys a graph that was built but never
        // connected or run.
        CCaptureGraph built(640, 480, 15);
        built.Build(window.preview, 1, 1);
    }
    {
        CCaptureGraph running(640, 480, 15);
        running.Build(window.preview, 1, 1);
        running.Connect();
        running.Run();
        QVERIFY(ShowsFrames(window.preview));
        running.TearDown();
        QVERIFY(window.preview->FrameSource() == nullptr);
        QVERIFY(window.preview->ShownFrame().isNull());
        // A second call must do no harm, and the destructor at the end of the block then meets a
        // graph already taken down.
        running.TearDown();
    }
}

// The tests use widgets, so the main function made here has to bring a QApplication. The moc
// include below it is needed because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestCaptureGraph)
#include "tst_CaptureGraph.moc"
