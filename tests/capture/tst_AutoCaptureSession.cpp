// A whole document session with "自动" checked: the `pages` camera lays down five pages one
// after another, a hand crossing the frame at each swap, and the real video window, with
// the real page finder, must take exactly five stills, one of each page, none of the hand.
// About twenty seconds of camera time for each session, so they run alone in a test of
// their own.

#include "AnnouncedPictures.h"
#include "CameraTests.h"
#include "ModalRun.h"
#include "RecordingModalSeam.h"
#include "SessionStills.h"

#include "capture/AutoCapture.h"
#include "capture/LatestFrame.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "library/CapturePaths.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <optional>

using namespace cameratests;

namespace {

// The session plays by the camera's frames (CameraFramesOf). The last page comes to rest at
// 16 s of camera time and its still is due a second later; a slow finder looks at few
// frames and takes longer, so the wait allows for that, ending as soon as the fifth still
// is in. After it nothing may come any more, since the last page stays where it lies.
constexpr quint64 kSessionEndsFrames = CameraFramesOf(fakecam::PageRestsAt(fakecam::kSessionPages - 1) +
                                                      capture::CStillnessTrigger::kStillSeconds);
constexpr quint64 kSlowFinderFrames = CameraFramesOf(8.0);
constexpr quint64 kQuietAfterFrames = CameraFramesOf(2.5);
// Frames looked at while the folder stays locked after the failure's box, and after the
// still that follows it.
constexpr int kFramesLocked = 5;
constexpr int kFramesAfter = 10;
// How long Enter is held once writable again, and how often the keyboard repeats it.
constexpr quint64 kHeldAfterUnlockFrames = CameraFramesOf(2.0);
constexpr int kKeyRepeatMs = 40;

// The capture folder made unwritable and writable again, as a user or a full share does
// for a moment. Its permissions hold for an ordinary user; for root, who writes whatever
// they say, the folder is moved aside instead, which fails the still the same way.
class CLockedCaptureFolder {
public:
    CLockedCaptureFolder()
        : m_folder(CaptureFolderWithoutSlash()),
          m_aside(m_folder + QStringLiteral(".aside")),
          m_permissions(QFile::permissions(m_folder))
    {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(m_folder).isWritable()) {
            QFile::setPermissions(m_folder, m_permissions);
            m_movedAside = QDir().rename(m_folder, m_aside);
        }
    }
    ~CLockedCaptureFolder() { Unlock(); }
    CLockedCaptureFolder(const CLockedCaptureFolder&) = delete;
    CLockedCaptureFolder& operator=(const CLockedCaptureFolder&) = delete;

    bool Locked() const { return !QFileInfo(m_folder).isDir() || !QFileInfo(m_folder).isWritable(); }
    void Unlock()
    {
        if (m_movedAside)
            m_movedAside = !QDir().rename(m_aside, m_folder);
        else
            QFile::setPermissions(m_folder, m_permissions);
    }

private:
    QString m_folder;
    QString m_aside;
    QFileDevice::Permissions m_permissions;
    bool m_movedAside = false;
};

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

    // The second page's still fails (the folder can't be written) and its box is answered;
    // a few frames later, while that page still lies there, the folder is writable again.
    // That page gives no still at all, not one a frame, and the third page its one still.
    void failedStillIsNotTakenAgainOfTheSamePage()
    {
        MakeSureCaptureFolderExists();
        const std::vector<capture::Thumbnail> scenes = SessionSceneThumbnails();
        QCOMPARE(int(scenes.size()), fakecam::kSessionPages);
        AnnouncedPictures main;
        main.show();
        platform::SetMainWindow(&main);
        const auto unsetMain = qScopeGuard([] { platform::SetMainWindow(nullptr); });
        RecordingModalSeam seam;
        std::optional<CLockedCaptureFolder> lock;
        std::atomic<int> framesAtAnswer{-1};
        CVideoDlg dialog;
        seam.onMessageBox = [&](const platform::MessageBoxRequest&) {
            framesAtAnswer = dialog.AutoCapture()->FramesLookedAt();
            return platform::IDOK;
        };
        const auto looked = [&] { return dialog.AutoCapture()->FramesLookedAt(); };
        RunModal(dialog, [&] {
            QVERIFY(WaitFor([&] { return dialog.Preview()->FramesDrawn() > 0; }));
            const auto given = [&] { return dialog.Preview()->FrameSource()->FramesPut(); };
            const quint64 sessionEnds = kSessionEndsFrames + kSlowFinderFrames;
            QTest::mouseClick(dialog.control<QCheckBox>(res::IDC_AUTO_CAPTURE), Qt::LeftButton);
            QVERIFY2(WaitForFrames([&] { return main.paths.size() == 1; }, given, sessionEnds),
                     "no still of the first page");
            lock.emplace();
            QVERIFY(lock->Locked());
            QVERIFY2(WaitForFrames([&] { return framesAtAnswer >= 0; }, given, sessionEnds),
                     "the second page's still did not fail");
            QVERIFY(WaitFor([&] { return looked() >= framesAtAnswer + kFramesLocked; }, kCameraStalledMs));
            lock.reset();
            QVERIFY2(WaitForFrames([&] { return main.paths.size() >= 2; }, given, sessionEnds),
                     "no still after the failed one");
            // Stills of one page a frame would show within these frames.
            const int frames = looked();
            QVERIFY(WaitFor([&] { return looked() >= frames + kFramesAfter; }, kCameraStalledMs));
        });
        QCOMPARE(seam.boxes().size(), 1);
        QCOMPARE(seam.boxes()[0].request.caption, QStringLiteral("错误"));
        QString taken;
        for (const QString& path : main.paths)
            taken += QString::number(SessionPageOf(QImage(path), scenes)) + QLatin1Char(' ');
        QVERIFY2(main.paths.size() == 2, qPrintable(QStringLiteral("stills of pages ") + taken));
        QCOMPARE(SessionPageOf(QImage(main.paths[0]), scenes), 0);
        QCOMPARE(SessionPageOf(QImage(main.paths[1]), scenes), 2);
    }

    // The folder can't be written for two pages in a row, as a full or failing disk
    // behaves: each page's still fails and its box is answered; then it can be written
    // again while the hand brings the next page. Every page laid down gives one still at
    // most, the failed ones none, and none is of the hand.
    void folderLockedForPagesGivesOneStillAPageOnceWritable()
    {
        MakeSureCaptureFolderExists();
        const std::vector<capture::Thumbnail> scenes = SessionSceneThumbnails();
        AnnouncedPictures main;
        main.show();
        platform::SetMainWindow(&main);
        const auto unsetMain = qScopeGuard([] { platform::SetMainWindow(nullptr); });
        RecordingModalSeam seam;
        std::optional<CLockedCaptureFolder> lock;
        const qsizetype filesBefore = QDir(CaptureFolder()).entryList(QDir::Files).size();
        CVideoDlg dialog;
        // Unlocked while the hand crosses before the fourth page (page 3) comes to rest.
        constexpr quint64 kUnlockAt = CameraFramesOf(fakecam::PageRestsAt(3) - 0.5);
        RunModal(dialog, [&] {
            QVERIFY(WaitFor([&] { return dialog.Preview()->FramesDrawn() > 0; }));
            const auto given = [&] { return dialog.Preview()->FrameSource()->FramesPut(); };
            QTest::mouseClick(dialog.control<QCheckBox>(res::IDC_AUTO_CAPTURE), Qt::LeftButton);
            QVERIFY2(WaitForFrames([&] { return main.paths.size() == 1; }, given, kUnlockAt),
                     "no still of the first page");
            lock.emplace();
            QVERIFY(lock->Locked());
            QVERIFY(WaitForFrames(given, kUnlockAt));
            lock.reset();
            WaitForFrames([&] { return main.paths.size() >= 3; }, given,
                          kSessionEndsFrames + kSlowFinderFrames);
            QVERIFY(WaitForFrames(given, given() + kQuietAfterFrames));
        });
        QString taken;
        for (const QString& path : main.paths)
            taken += QString::number(SessionPageOf(QImage(path), scenes)) + QLatin1Char(' ');
        QVERIFY2(main.paths.size() == 3, qPrintable(QStringLiteral("stills of pages ") + taken));
        QCOMPARE(seam.boxes().size(), 2);
        QCOMPARE(QDir(CaptureFolder()).entryList(QDir::Files).size() - filesBefore, main.paths.size());
        const int pages[] = {0, 3, 4};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(SessionPageOf(QImage(main.paths[i]), scenes), pages[i]);
            QCOMPARE(HandPixels(QImage(main.paths[i])), 0);
        }
    }

    // Enter answered the box and stayed down (a held key, or one whose release never came):
    // the keyboard repeats it into the window, at the focused "拍照" or "自动", while the
    // folder is locked and after it is writable again. A held key is one press: no still is
    // taken for its repeats, the window stays open, and every page gives one still at most.
    void heldEnterAfterAFailedStillTakesNoStills_data()
    {
        QTest::addColumn<int>("focused");
        QTest::newRow("拍照") << res::IDC_TAKE_PHOTO;
        QTest::newRow("自动") << res::IDC_AUTO_CAPTURE;
    }
    void heldEnterAfterAFailedStillTakesNoStills()
    {
        QFETCH(int, focused);
        MakeSureCaptureFolderExists();
        const std::vector<capture::Thumbnail> scenes = SessionSceneThumbnails();
        AnnouncedPictures main;
        main.show();
        platform::SetMainWindow(&main);
        const auto unsetMain = qScopeGuard([] { platform::SetMainWindow(nullptr); });
        RecordingModalSeam seam;
        std::optional<CLockedCaptureFolder> lock;
        CVideoDlg dialog;
        QTimer repeats;
        repeats.setInterval(kKeyRepeatMs);
        RunModal(dialog, [&] {
            QVERIFY(WaitFor([&] { return dialog.Preview()->FramesDrawn() > 0; }));
            const std::shared_ptr<capture::CLatestFrame> frames = dialog.Preview()->FrameSource();
            const auto given = [&] { return frames->FramesPut(); };
            const auto closed = [&] { return !dialog.isVisible(); };
            const quint64 sessionEnds = kSessionEndsFrames + kSlowFinderFrames;
            QTest::mouseClick(dialog.control<QCheckBox>(res::IDC_AUTO_CAPTURE), Qt::LeftButton);
            QVERIFY2(WaitForFrames([&] { return main.paths.size() == 1; }, given, sessionEnds),
                     "no still of the first page");
            lock.emplace();
            QVERIFY(lock->Locked());
            QVERIFY2(WaitForFrames([&] { return !seam.boxes().isEmpty(); }, given, sessionEnds),
                     "the second page's still did not fail");
            QWidget* target = dialog.control<QWidget>(focused);
            target->setFocus();
            QObject::connect(&repeats, &QTimer::timeout, target, [target] {
                QTest::simulateEvent(target, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                                     true);
            });
            repeats.start();
            WaitForFrames(closed, given, given() + CameraFramesOf(1.0));
            lock.reset();
            WaitForFrames(closed, given, given() + kHeldAfterUnlockFrames);
            repeats.stop();
            QVERIFY2(!closed(), "the held Enter closed the window");
        });
        QString taken;
        QList<int> pages;
        for (const QString& path : main.paths) {
            pages << SessionPageOf(QImage(path), scenes);
            taken += QString::number(pages.back()) + QLatin1Char(' ');
        }
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i] >= 0 && pages.indexOf(pages[i]) == i,
                     qPrintable(QStringLiteral("stills of pages ") + taken));
        for (const QString& path : main.paths)
            QCOMPARE(HandPixels(QImage(path)), 0);
    }
};

QTEST_MAIN(TestAutoCaptureSession)
#include "tst_AutoCaptureSession.moc"
