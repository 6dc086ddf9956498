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

// The pipelines alive now, as the leaks tracer's checkpoints tell them: made since the
// last look less those gone since. Its list of live objects is not used: in GStreamer 1.22
// that list takes over a reference of each object it names without taking one, so every
// look released the pipeline once more than it was held.
class CLivePipelines {
public:
    // Follows from now on; false without the tracer.
    bool Start()
    {
        m_tracer = LeaksTracer();
        if (m_tracer)
            g_signal_emit_by_name(m_tracer, "activity-start-tracking");
        return m_tracer;
    }

    int Count()
    {
        GstStructure* checkpoint = nullptr;
        g_signal_emit_by_name(m_tracer, "activity-get-checkpoint", &checkpoint);
        if (!checkpoint)
            return -1;
        m_alive +=
            ListSize(checkpoint, "objects-created-list") - ListSize(checkpoint, "objects-removed-list");
        gst_structure_free(checkpoint);
        return m_alive;
    }

    ~CLivePipelines()
    {
        if (m_tracer) {
            g_signal_emit_by_name(m_tracer, "activity-stop-tracking");
            gst_object_unref(m_tracer);
        }
    }

private:
    static GstTracer* LeaksTracer()
    {
        GList* tracers = gst_tracing_get_active_tracers();
        GstTracer* leaks = nullptr;
        for (GList* item = tracers; item && !leaks; item = item->next)
            if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, g_type_from_name("GstLeaksTracer")))
                leaks = GST_TRACER(gst_object_ref(item->data));
        g_list_free_full(tracers, gst_object_unref);
        return leaks;
    }

    static int ListSize(const GstStructure* checkpoint, const char* field)
    {
        const GValue* list = gst_structure_get_value(checkpoint, field);
        return list ? int(gst_value_list_get_size(list)) : 0;
    }

    GstTracer* m_tracer = nullptr;
    int m_alive = 0;
};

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
        // A reference given back once too often is only a warning to GStreamer: here it
        // stops the test where it happens.
        g_log_set_always_fatal(GLogLevelFlags(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
        InitFakeCameras();
        QVERIFY2(m_live.Start(), "GStreamer's leaks tracer is not there");
        QCOMPARE(m_live.Count(), 0);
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
                QCOMPARE(m_live.Count(), 1);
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
                    QCOMPARE(m_live.Count(), 1);
                }
            });
        }
        platform::SetMainWindow(nullptr);
        QCOMPARE(m_live.Count(), 0);
    }

private:
    CLivePipelines m_live;
};

QTEST_MAIN(TestPipelineLeaks)
#include "tst_PipelineLeaks.moc"
