// A whole document session with "自动" checked: the `pages` camera lays down five pages one
// after another, a hand crossing the frame at each swap, and the real video window, with
// the real page finder, must take exactly five stills, one of each page, none of the hand.
// About twenty seconds of camera time, so it runs alone in a test of its own.

#include "AnnouncedPictures.h"
#include "CameraTests.h"
#include "ModalRun.h"
#include "SessionStills.h"

#include "capture/LatestFrame.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "library/CapturePaths.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QDir>
#include <QtTest>

using namespace cameratests;

namespace {

// The session plays by the camera's frames (CameraFramesOf). The last page comes to rest at 16 s of camera time and its
// still is due a second later; a slow finder looks at few frames and takes longer, so the
// wait allows for that, ending as soon as the fifth still is in. After it nothing may come
// any more, since the last page stays where it lies.
constexpr quint64 kSessionEndsFrames = CameraFramesOf(fakecam::PageRestsAt(fakecam::kSessionPages - 1) +
                                                      capture::CStillnessTrigger::kStillSeconds);
constexpr quint64 kSlowFinderFrames = CameraFramesOf(8.0);
constexpr quint64 kQuietAfterFrames = CameraFramesOf(2.5);

}  // namespace

class TestAutoCaptureSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        InitFakeCameras();
        UseCameras("pages");
    }

    void fivePagesGiveFiveStillsAndNoneOfTheHand()
    {
        MakeSureCaptureFolderExists();
        const std::vector<capture::Thumbnail> scenes = SessionSceneThumbnails();
        QCOMPARE(int(scenes.size()), fakecam::kSessionPages);
        AnnouncedPictures main;
        main.show();
        platform::SetMainWindow(&main);
        CVideoDlg dialog;
        RunModal(dialog, [&] {
            QVERIFY(WaitFor([&] { return dialog.Preview()->FramesDrawn() > 0; }));
            const std::shared_ptr<capture::CLatestFrame> frames = dialog.Preview()->FrameSource();
            QVERIFY(frames);
            // The session began with the camera's first frame.
            const auto given = [&] { return frames->FramesPut(); };
            QTest::mouseClick(dialog.control<QCheckBox>(res::IDC_AUTO_CAPTURE), Qt::LeftButton);
            const bool allTaken = WaitForFrames([&] { return main.paths.size() >= fakecam::kSessionPages; },
                                                given, kSessionEndsFrames + kSlowFinderFrames);
            QString taken;
            for (const QString& path : main.paths)
                taken += QString::number(SessionPageOf(QImage(path), scenes)) + QLatin1Char(' ');
            QVERIFY2(allTaken, qPrintable(QStringLiteral("after %1 frames of the camera, stills of pages %2")
                                              .arg(given())
                                              .arg(taken)));
            QVERIFY2(WaitForFrames(given, given() + kQuietAfterFrames),
                     "the camera stopped giving frames after the last still");
            QVERIFY(dialog.Preview()->ShownPageOutline().has_value());
        });
        platform::SetMainWindow(nullptr);

        QCOMPARE(main.paths.size(), fakecam::kSessionPages);
        QCOMPARE(QDir(CaptureFolder()).entryList(QDir::Files).size(), fakecam::kSessionPages);
        for (int page = 0; page < fakecam::kSessionPages; ++page) {
            const QImage still(main.paths[page]);
            QVERIFY(main.completeWhenAnnounced[page]);
            QString differences;
            QVERIFY2(SessionPageOf(still, scenes, &differences) == page,
                     qPrintable(QStringLiteral("still %1: %2").arg(page).arg(differences)));
            QCOMPARE(HandPixels(still), 0);
        }
    }
};

QTEST_MAIN(TestAutoCaptureSession)
#include "tst_AutoCaptureSession.moc"
