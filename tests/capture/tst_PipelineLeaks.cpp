// Choosing another camera or frame size in the real video window, many times: each choice
// must let go of the pipeline it replaces, elements, frames and all. GStreamer's leaks
// tracer, set up for pipelines before GStreamer starts, counts the pipelines alive.

#include "AnnouncedPictures.h"
#include "CameraTests.h"
#include "ModalRun.h"

#include "capture/CaptureGraph.h"
#include "capture/LatestFrame.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "library/CapturePaths.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QComboBox>
#include <QtTest>

#include <gst/gst.h>

using namespace cameratests;

namespace {

// Only pipelines are followed: every element of one dies with it.
constexpr char kLeaksTracer[] = "leaks(filters=\"GstPipeline\")";
// Sizes and cameras, taken in turn; each choice builds a pipeline of its own.
constexpr int kChoices = 24;

// The pipelines alive now, as the leaks tracer knows them; -1 without the tracer.
int LivePipelines()
{
    GList* tracers = gst_tracing_get_active_tracers();
    GstTracer* leaks = nullptr;
    for (GList* item = tracers; item && !leaks; item = item->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, g_type_from_name("GstLeaksTracer")))
            leaks = GST_TRACER(item->data);
    int count = -1;
    GstStructure* live = nullptr;
    if (leaks)
        g_signal_emit_by_name(leaks, "get-live-objects", &live);
    if (live) {
        const GValue* list = gst_structure_get_value(live, "live-objects-list");
        count = 0;
        for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
            const GstStructure* entry = gst_value_get_structure(gst_value_list_get_value(list, i));
            const GValue* object = entry ? gst_structure_get_value(entry, "object") : nullptr;
            if (object && G_VALUE_HOLDS(object, GST_TYPE_PIPELINE))
                ++count;
        }
        gst_structure_free(live);
    }
    g_list_free_full(tracers, gst_object_unref);
    return count;
}

// The new pipeline's first frame has reached the preview.
bool ShowsNewPipeline(const CVideoDlg& dialog, const std::shared_ptr<capture::CLatestFrame>& old)
{
    return WaitFor([&] {
        const auto frames = dialog.Preview()->FrameSource();
        return frames && frames != old && frames->FramesPut() > 0 && !dialog.Preview()->ShownFrame().isNull();
    });
}

}  // namespace

class TestPipelineLeaks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("GST_TRACERS", kLeaksTracer);
        InitFakeCameras();
        QVERIFY2(LivePipelines() == 0, "GStreamer's leaks tracer is not there");
    }

    void everyChoiceLetsGoOfThePipelineItReplaced()
    {
        UseCameras("pages,halves");
        MakeSureCaptureFolderExists();
        AnnouncedPictures main;
        platform::SetMainWindow(&main);
        {
            CVideoDlg dialog;
            RunModal(dialog, [&] {
                QVERIFY(WaitFor([&] { return !dialog.Preview()->ShownFrame().isNull(); }));
                QCOMPARE(LivePipelines(), 1);
                auto* cameras = dialog.control<QComboBox>(res::IDC_CAMERA);
                auto* sizes = dialog.control<QComboBox>(res::IDC_FRAME_SIZE);
                for (int choice = 0; choice < kChoices; ++choice) {
                    const auto old = dialog.Preview()->FrameSource();
                    // The session camera's largest size and its smallest, then the other
                    // camera, and back.
                    QComboBox* box = choice % 4 < 2 ? sizes : cameras;
                    box->setFocus();
                    QTest::keyClick(box, (choice % 4 == 0 || choice % 4 == 3) ? Qt::Key_Home : Qt::Key_End);
                    QVERIFY2(ShowsNewPipeline(dialog, old),
                             qPrintable(QStringLiteral("choice %1").arg(choice)));
                    QCOMPARE(LivePipelines(), 1);
                }
            });
        }
        platform::SetMainWindow(nullptr);
        QCOMPARE(LivePipelines(), 0);
    }
};

QTEST_MAIN(TestPipelineLeaks)
#include "tst_PipelineLeaks.moc"
