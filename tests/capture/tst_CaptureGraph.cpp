// The capture pipeline with the fake cameras: what it chooses, what reaches the preview
// and the stills, and that it comes apart cleanly whatever state it is in.

#include "CameraTests.h"
#include "RecordingModalSeam.h"

#include "capture/CaptureGraph.h"
#include "capture/GstHandle.h"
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
    QWidget window;
    CVideoPreview* preview = new CVideoPreview(&window);
    std::shared_ptr<platform::CWindowChannel> channel = platform::CWindowChannel::Open(&window);

    PreviewWindow()
    {
        window.resize(440, 340);
        preview->setGeometry(4, 4, 430, 260);
        window.show();
    }
};

// What the still-done and error calls brought, from the streaming thread.
struct Reports {
    std::mutex lock;
    QList<QPair<quint64, QString>> written;
    QStringList failed;
    std::atomic<int> errors{0};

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
    int WrittenCount()
    {
        std::lock_guard guard(lock);
        return int(written.size());
    }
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
    ReportedGraph() { reports.Attach(graph); }
};

// One frame of the halves camera as the conversion stage has always handed it on: 640 ×
// 480 BGR, bottom row first, made by a pipeline of its own; empty when none came.
std::vector<unsigned char> BottomFirstHalvesFrame()
{
    const capture::ElementHandle pipeline = capture::AdoptElement(gst_parse_launch(
        "fakecamerasrc kind=halves ! video/x-raw,format=YUY2,width=640,height=480,framerate=15/1 ! "
        "videoconvert ! videoscale add-borders=false ! videoflip video-direction=vert ! "
        "video/x-raw,format=BGR,width=640,height=480,pixel-aspect-ratio=1/1 ! appsink name=frames",
        nullptr));
    if (!pipeline)
        return {};
    const capture::ElementHandle sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "frames"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink.get(), "try-pull-sample", GstClockTime(5 * GST_SECOND), &sample);
    const capture::SampleHandle held(sample);
    std::vector<unsigned char> frame;
    GstMapInfo map;
    if (held && gst_buffer_map(gst_sample_get_buffer(held.get()), &map, GST_MAP_READ)) {
        frame.assign(map.data, map.data + map.size);
        gst_buffer_unmap(gst_sample_get_buffer(held.get()), &map);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return frame;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ShowsFrames(CVideoPreview* preview)
{
    return WaitFor([&] { return preview->FramesDrawn() > 0 && !preview->ShownFrame().isNull(); });
}

}  // namespace

class TestCaptureGraph : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitFakeCameras(); }
    void init()
    {
        g_blackWhite = 0;
        UseCameras("halves");
        m_dir = std::make_unique<QTemporaryDir>();
        m_seam = std::make_unique<RecordingModalSeam>();
    }
    // No still here may fail: a box that would tell one is answered at once by the seam
    // and fails the test, instead of waiting on screen for a user until CTest's limit.
    void cleanup()
    {
        const QList<RecordingModalSeam::RecordedBox> boxes = m_seam->boxes();
        m_seam.reset();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.isEmpty() ? QString() : boxes.first().request.text));
    }

    void stillAndPreviewShowTheCameraUprightInItsColours();
    void stillIsByteForByteTheStillOfTheFrameBottomFirst();
    void blackWhiteStillIsGreyFromTheNextFrame();
    void cameraOfAnotherSizeStillGivesFullFrames();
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

void TestCaptureGraph::stillAndPreviewShowTheCameraUprightInItsColours()
{
    ReportedGraph setUp;
    auto& [window, graph, reports] = setUp;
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
    QVERIFY2(ShowsHalves(window.preview->ShownFrame(), false, 8, &why), qPrintable(why));
    // What the control paints, as the user sees it.
    QVERIFY2(ShowsHalves(window.preview->grab().toImage(), false, 8, &why), qPrintable(why));

    const QString path = m_dir->filePath(QStringLiteral("colour.jpg"));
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
    QCOMPARE(qsizetype(frame.size()), qsizetype(capture::kFrameBytes));
    const QString expectedPath = m_dir->filePath(QStringLiteral("oracle.jpg"));
    CGrabberCallback oracle;
    oracle.RequestStill(expectedPath, 640, 480);
    QCOMPARE(oracle.BufferCB(0.0, frame.data(), capture::kFrameBytes), capture::S_OK);
    const QByteArray expected = FileBytes(expectedPath);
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
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 2; }));
    QVERIFY2(ShowsHalves(QImage(colour), false, kStillTolerance, &why), qPrintable(why));
}

void TestCaptureGraph::cameraOfAnotherSizeStillGivesFullFrames()
{
    // The quarter-size camera can't give 640 × 480: it keeps its own size and the frames
    // are stretched to the full size before anything sees them.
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
    QTest::qWait(300);
    QCOMPARE(reports.WrittenCount(), 0);
    QVERIFY(QDir(m_dir->path()).isEmpty());

    graph.Run();
    QVERIFY(WaitFor([&] { return reports.WrittenCount() == 1; }));
    QCOMPARE(reports.LastWritten(), qMakePair(laterRequest, later));
    QVERIFY(ShowsFrames(window.preview));
    QCOMPARE(reports.WrittenCount(), 1);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("later.jpg")});
}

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
    const CapsHandle mp3(gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3"));
    QList<QPair<GstPluginFeature*, guint>> lowered;
    for (GList* item = encoders.get(); item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (gst_element_factory_can_src_any_caps(factory, mp3.get())) {
            lowered.append(
                {GST_PLUGIN_FEATURE(factory), gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory))});
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
        }
    }
    const auto restore = qScopeGuard([&] {
        for (const auto& [feature, rank] : lowered)
            gst_plugin_feature_set_rank(feature, rank);
    });

    PreviewWindow window;
    CCaptureGraph graph(640, 480, 15);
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
    auto graph = std::make_unique<CCaptureGraph>(640, 480, 15);
    Reports reports;
    reports.Attach(*graph);
    graph->Build(window.preview, 1, 1);
    graph->Connect();
    graph->Run();
    QVERIFY(WaitFor([&] { return reports.errors.load() > 0; }));
    // A request after the camera went is never answered, and nothing waits for it.
    graph->RequestStill(m_dir->filePath(QStringLiteral("after.jpg")), 640, 480);
    graph.reset();
    QVERIFY(window.preview->FrameSource() == nullptr);
    qunsetenv("SCANNER_FAKE_UNPLUG_FRAMES");
}

void TestCaptureGraph::tearDownToleratesEveryState()
{
    PreviewWindow window;
    {
        CCaptureGraph never(640, 480, 15);
        QCOMPARE(never.Connect(), capture::E_FAIL);
        QCOMPARE(never.Run(), capture::E_FAIL);
        QCOMPARE(never.RequestStill(QStringLiteral("x.jpg"), 640, 480), quint64(0));
    }
    {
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
        running.TearDown();
    }
}

QTEST_MAIN(TestCaptureGraph)
#include "tst_CaptureGraph.moc"
