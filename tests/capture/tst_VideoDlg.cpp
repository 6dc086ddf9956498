// The video window as a user meets it, with the fake cameras: the live picture, "拍照",
// "黑白" and "正常", "自动" checked and unchecked, the message without a camera, and the
// ways it closes, also while the camera fails or the still writer's error box is up.

#include "AnnouncedPictures.h"
#include "CameraTests.h"
#include "Deadline.h"
#include "FullDisk.h"
#include "ModalRun.h"
#include "RecordingModalSeam.h"
#include "SessionStills.h"

#include "app/ScannerDlg.h"
#include "capture/AutoCapture.h"
#include "capture/CameraSettings.h"
#include "capture/CaptureGraph.h"
#include "capture/LatestFrame.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "library/CapturePaths.h"
#include "library/StillName.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "platform/PictureAddedEvent.h"
#include "platform/WindowChannel.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <future>
#include <thread>

using namespace cameratests;

namespace {

// Far beyond the still's own time on a loaded machine under a sanitizer.
constexpr int kStillWrittenWithinMs = 10000;

void Click(const CVideoDlg& dialog, int id)
{
    auto* button = dialog.control<QPushButton>(id);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

bool Live(const CVideoDlg& dialog)
{
    return WaitFor([&] { return dialog.Preview() && dialog.Preview()->FramesDrawn() > 0; });
}

QCheckBox* AutoBox(const CVideoDlg& dialog)
{
    return dialog.control<QCheckBox>(res::IDC_AUTO_CAPTURE);
}

// The corners auto-capture shows lie within `pixels` of the page's own.
bool OutlineNear(const CVideoDlg& dialog, int page, double pixels)
{
    const auto& outline = dialog.Preview()->ShownPageOutline();
    if (!outline)
        return false;
    const fakecam::Quad truth = fakecam::SessionPageCorners(page);
    for (int i = 0; i < 4; ++i)
        if (std::hypot(outline->corners[i].x() - truth[i].x, outline->corners[i].y() - truth[i].y) > pixels)
            return false;
    return true;
}

QStringList Stills()
{
    return QDir(CaptureFolder()).entryList(QDir::Files, QDir::Name);
}

QComboBox* CameraBox(const CVideoDlg& dialog)
{
    return dialog.control<QComboBox>(res::IDC_CAMERA);
}

QComboBox* SizeBox(const CVideoDlg& dialog)
{
    return dialog.control<QComboBox>(res::IDC_FRAME_SIZE);
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; box && i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

constexpr int kPopupGraceMilliseconds = 50;

// Chooses `item` as a user does with the mouse: the list dropped by a click on the box, then
// a click on the item in it.
void ChooseWithTheMouse(QComboBox* box, int item)
{
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* list = box->view();
    QVERIFY(WaitFor([&] { return list->isVisible(); }));
    const QRect place = list->visualRect(list->model()->index(item, 0));
    QVERIFY(!place.isEmpty());
    // The list takes no click within a double click's time of dropping, as for a user.
    QTest::qWait(QApplication::doubleClickInterval() + kPopupGraceMilliseconds);
    QTest::mouseMove(list->viewport(), place.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    QVERIFY(WaitFor([&] { return !list->isVisible(); }));
    QCOMPARE(box->currentIndex(), item);
}

// A click on "拍照" and its still announced: within the window's wait as a rule, but a
// whole large frame on a loaded machine may come later, and is announced when it does.
bool TakePhoto(const CVideoDlg& dialog, const AnnouncedPictures& main)
{
    const auto before = main.paths.size();
    auto* button = dialog.control<QPushButton>(res::IDC_TAKE_PHOTO);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return WaitFor([&] { return main.paths.size() > before; });
}

// The size of the still announced last, from its headers.
QSize LastStillSize(const AnnouncedPictures& main)
{
    return main.paths.isEmpty() ? QSize() : QImageReader(main.paths.constLast()).size();
}

// One full-size frame of the document camera as it sends it, decoded whole.
QImage DocumentCameraFrame()
{
    GstElement* pipeline = gst_parse_launch(
        "fakecamerasrc kind=docam ! image/jpeg,width=3264,height=2448 ! appsink name=frames", nullptr);
    if (!pipeline)
        return {};
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "frames");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "try-pull-sample", GstClockTime(10 * GST_SECOND), &sample);
    QImage frame;
    GstMapInfo map;
    if (sample && gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
        frame = QImage::fromData(map.data, int(map.size)).convertToFormat(QImage::Format_RGB32);
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    }
    if (sample)
        gst_sample_unref(sample);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return frame;
}

// The mean difference of two pictures of one size, in grey levels, over every fourth pixel.
double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    qint64 count = 0;
    for (int y = 0; y < first.height(); y += 2) {
        const auto* p = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); x += 2, ++count)
            sum += std::abs(qGray(p[x]) - qGray(q[x]));
    }
    return count ? sum / double(count) : 0;
}

QString SettingsFile()
{
    return capture::CCameraSettings::DefaultFilePath();
}

void RemoveSettings()
{
    const QFileInfo info(SettingsFile());
    if (info.isDir() && !info.isSymLink())
        QDir(SettingsFile()).removeRecursively();
    else
        QFile::remove(SettingsFile());
}

}  // namespace

class TestVideoDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitFakeCameras(); }
    void init();
    void cleanup();

    void opensOnItsTemplateWithTheLivePicture();
    void takePhotoAnnouncesTheCompleteStill();
    void quickPhotosAreTakenOneAfterAnotherAndNeverReplaceEachOther();
    void blackWhiteOutlivesTheWindow();
    void autoBoxSitsRightOfNormalUncheckedAtEveryOpening();
    void autoUncheckedTakesNothingAndShowsNoOutline();
    void autoTakesThePageOnceAndStopsWhenUnchecked();
    void cameraAndSizeRowFollowsTheButtons();
    void secondCameraChosenWithTheKeysIsUsedAndKept();
    void sizeChosenWithTheMouseGivesStillsOfThatSizeAndIsKept();
    void laterSizeChoiceForTheSameCameraIsTheOneKept();
    void documentCameraChosenAtItsFullSizeIsKept_data();
    void documentCameraChosenAtItsFullSizeIsKept();
    void keptCameraOrSizeThatIsGoneFallsBackToTheDefault();
    void cameraGoneWhenChosenIsToldAsAnUnpluggedOne();
    void settingsFileThatCantBeTakenNeverBlocksTheStart_data();
    void settingsFileThatCantBeTakenNeverBlocksTheStart();
    void noCameraTellsOnceAndCloses();
    void escStopsTheCameraAndItOpensAgain();
    void unplugStopsThePictureAndTheWindowStillCloses();
    void closingWhileTheWritersErrorBoxIsUpDoesNotHang();
    void stillFailingAfterTheWindowBeganClosingDoesNotHoldItsTeardown();
    void stillThatFailsIsToldOnceNeitherListedNorLeft_data();
    void stillThatFailsIsToldOnceNeitherListedNorLeft();
    void closingJustAfterTheClickListsOnlyWholeStills_data();
    void closingJustAfterTheClickListsOnlyWholeStills();
    void stillUnderATakenNameIsListedUnderTheNameItWasWrittenTo();
    void scanInTheMainWindowOpensTheCameraAndFillsTheStrip();

private:
    // A still that is written after the window's fixed wait (a loaded machine) is announced
    // when it is done: the stills asked for come, in order, in their own time.
    bool StillsAnnounced(int count) const
    {
        return WaitFor([&] { return m_main->paths.size() >= count; }, kStillWrittenWithinMs) &&
               m_main->paths.size() == count;
    }

    std::unique_ptr<AnnouncedPictures> m_main;
};

void TestVideoDlg::init()
{
    g_blackWhite = 0;
    UseCameras("halves");
    MakeSureCaptureFolderExists();
    RemoveSettings();
    for (const QString& still : Stills())
        QFile::remove(CaptureFolder() + still);
    m_main = std::make_unique<AnnouncedPictures>();
    m_main->show();
    platform::SetMainWindow(m_main.get());
}

void TestVideoDlg::cleanup()
{
    platform::SetMainWindow(nullptr);
    m_main.reset();
}

void TestVideoDlg::opensOnItsTemplateWithTheLivePicture()
{
    CVideoDlg dialog;
    QCOMPARE(dialog.parentWidget(), m_main.get());
    RunModal(dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("视频拍照"));
        QCOMPARE(dialog.size(), QSize(438, 412));  // 219 × 206 units of "System" 10
        QCOMPARE(dialog.control<QPushButton>(res::IDC_TAKE_PHOTO)->text(), QStringLiteral("拍照"));
        QCOMPARE(dialog.control<QPushButton>(res::IDC_BLACK_WHITE)->text(), QStringLiteral("黑白"));
        QCOMPARE(dialog.control<QPushButton>(res::IDC_NORMAL)->text(), QStringLiteral("正常"));
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.focusWidget(), dialog.control(res::IDC_TAKE_PHOTO));  // the first tab stop
        QVERIFY(Live(dialog));
        QString why;
        QVERIFY2(ShowsHalves(dialog.Preview()->grab().toImage(), false, 10, &why), qPrintable(why));
        // The background bitmap around the controls.
        const QImage window = dialog.grab().toImage();
        QCOMPARE(window.pixelColor(1, 1), QColor(128, 176, 216));
        QCOMPARE(window.pixelColor(window.width() - 2, window.height() - 2), QColor(128, 176, 216));
    });
}

void TestVideoDlg::takePhotoAnnouncesTheCompleteStill()
{
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        Click(dialog, res::IDC_TAKE_PHOTO);
        QVERIFY(StillsAnnounced(1));
        QCOMPARE(m_main->completeWhenAnnounced, QList<bool>{true});
        QVERIFY(m_main->paths[0].startsWith(CaptureFolder()));
        QString why;
        QVERIFY2(ShowsHalves(QImage(m_main->paths[0]), false, 14, &why), qPrintable(why));
    });
    QCOMPARE(Stills().size(), 1);
}

void TestVideoDlg::quickPhotosAreTakenOneAfterAnotherAndNeverReplaceEachOther()
{
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        // Three clicks at once: each waits for its still, so all three are announced in
        // order, each complete, none under another's name (within one second they would
        // all have had the same name).
        auto* button = dialog.control<QPushButton>(res::IDC_TAKE_PHOTO);
        for (int i = 0; i < 3; ++i) {
            QTest::mousePress(button, Qt::LeftButton);
            QTest::mouseRelease(button, Qt::LeftButton);
        }
        QVERIFY(StillsAnnounced(3));
        QCOMPARE(m_main->completeWhenAnnounced, (QList<bool>{true, true, true}));
        QCOMPARE(QSet<QString>(m_main->paths.begin(), m_main->paths.end()).size(), 3);
    });
    QCOMPARE(Stills().size(), 3);
}

void TestVideoDlg::blackWhiteOutlivesTheWindow()
{
    QString why;
    {
        CVideoDlg dialog;
        RunModal(dialog, [&] {
            QVERIFY(Live(dialog));
            Click(dialog, res::IDC_BLACK_WHITE);
            Click(dialog, res::IDC_TAKE_PHOTO);
        });
    }
    QCOMPARE(m_main->paths.size(), 1);
    QVERIFY2(ShowsHalves(QImage(m_main->paths[0]), true, 14, &why), qPrintable(why));
    {
        CVideoDlg reopened;
        RunModal(reopened, [&] {
            QVERIFY(Live(reopened));
            Click(reopened, res::IDC_TAKE_PHOTO);
            Click(reopened, res::IDC_NORMAL);
            // As the user does: the next still once the picture shows colour again. A frame
            // turned grey just before the switch may still be on its way to the grabber.
            QVERIFY2(WaitFor([&] { return ShowsHalves(reopened.Preview()->ShownFrame(), false, 10, &why); }),
                     "the preview did not turn back to colour");
            Click(reopened, res::IDC_TAKE_PHOTO);
        });
    }
    QCOMPARE(m_main->paths.size(), 3);
    QVERIFY2(ShowsHalves(QImage(m_main->paths[1]), true, 14, &why), qPrintable(why));
    QVERIFY2(ShowsHalves(QImage(m_main->paths[2]), false, 14, &why), qPrintable(why));
}

void TestVideoDlg::autoBoxSitsRightOfNormalUncheckedAtEveryOpening()
{
    for (int opening = 0; opening < 2; ++opening) {
        CVideoDlg dialog;
        RunModal(dialog, [&] {
            QCheckBox* box = AutoBox(dialog);
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("自动"));
            QCOMPARE(box->toolTip(), QStringLiteral("页面放好不动后自动拍照"));
            QCOMPARE(box->accessibleName(), QStringLiteral("自动"));
            QCOMPARE(box->geometry(), QRect(368, 344, 66, 28));  // 184, 172, 33, 14 units
            QVERIFY(box->geometry().left() >= dialog.control(res::IDC_NORMAL)->geometry().right());
            QVERIFY(box->isVisible());
            QVERIFY2(!box->isChecked(), "checked at opening");
            QVERIFY(Live(dialog));
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(box->isChecked());
            QVERIFY(dialog.AutoCapture()->Enabled());
        });
    }
}

void TestVideoDlg::autoUncheckedTakesNothingAndShowsNoOutline()
{
    UseCameras("pages");
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        // The first page lies still for longer than the second a checked box waits.
        QTest::qWait(2000);
        QVERIFY(!dialog.Preview()->ShownPageOutline());
        QCOMPARE(dialog.AutoCapture()->FramesLookedAt(), 0);
    });
    QVERIFY(m_main->paths.isEmpty());
    QVERIFY(Stills().isEmpty());
}

void TestVideoDlg::autoTakesThePageOnceAndStopsWhenUnchecked()
{
    UseCameras("pages");
    const std::vector<capture::Thumbnail> scenes = SessionSceneThumbnails();
    QCOMPARE(int(scenes.size()), fakecam::kSessionPages);
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        const auto given = [&] { return dialog.Preview()->FrameSource()->FramesPut(); };
        // The first page lies from the camera's first frame until the hand comes.
        const quint64 firstLifted = CameraFramesOf(fakecam::kPageRestSeconds);
        QTest::mouseClick(AutoBox(dialog), Qt::LeftButton);
        QVERIFY2(WaitForFrames([&] { return OutlineNear(dialog, 0, 6); }, given, firstLifted),
                 "no outline around the first page");
        QVERIFY2(WaitForFrames([&] { return m_main->paths.size() == 1; }, given, firstLifted),
                 "no still of the first page");
        QCOMPARE(m_main->completeWhenAnnounced, QList<bool>{true});
        // Nothing more of the same page, however long it lies.
        QVERIFY(WaitForFrames(given, firstLifted - CameraFramesOf(0.2)));
        QCOMPARE(m_main->paths.size(), 1);
        QTest::mouseClick(AutoBox(dialog), Qt::LeftButton);
        QVERIFY(!dialog.Preview()->ShownPageOutline());
        // The hand passes and the second page lies still: unchecked, nothing is taken.
        QVERIFY(WaitForFrames(given, CameraFramesOf(fakecam::PageRestsAt(1) + 2.0)));
        QVERIFY(!dialog.Preview()->ShownPageOutline());
    });
    QCOMPARE(m_main->paths.size(), 1);
    const QImage still(m_main->paths[0]);
    QString differences;
    QVERIFY2(SessionPageOf(still, scenes, &differences) == 0, qPrintable(differences));
    QCOMPARE(HandPixels(still), 0);
}

void TestVideoDlg::cameraAndSizeRowFollowsTheButtons()
{
    UseCameras("halves,qvga");
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        // 2 × 4 and 2 × 8 pixels a unit of "System" 10; a drop-down list is as high as its
        // font makes it, its template height is the dropped list's.
        const struct {
            int id;
            QRect units;
        } places[] = {{res::IDC_CAMERA_LABEL, {2, 190, 24, 10}},
                      {res::IDC_CAMERA, {28, 188, 100, 80}},
                      {res::IDC_FRAME_SIZE_LABEL, {132, 190, 24, 10}},
                      {res::IDC_FRAME_SIZE, {158, 188, 59, 80}}};
        for (const auto& place : places) {
            const QRect pixels = dialog.control(place.id)->geometry();
            QCOMPARE(pixels.topLeft(), QPoint(place.units.left() * 2, place.units.top() * 2));
            QCOMPARE(pixels.width(), place.units.width() * 2);
        }
        QCOMPARE(dialog.control<QLabel>(res::IDC_CAMERA_LABEL)->text(), QStringLiteral("摄像头"));
        QCOMPARE(dialog.control<QLabel>(res::IDC_FRAME_SIZE_LABEL)->text(), QStringLiteral("分辨率"));
        QCOMPARE(CameraBox(dialog)->accessibleName(), QStringLiteral("摄像头"));
        QCOMPARE(SizeBox(dialog)->accessibleName(), QStringLiteral("分辨率"));
        QVERIFY(!CameraBox(dialog)->isEditable());
        QVERIFY(!SizeBox(dialog)->isEditable());
        // Every camera by its name in the order found; the first in use, at its 640 × 480.
        QCOMPARE(Items(CameraBox(dialog)), (QStringList{QStringLiteral("Fake Camera 1 (halves)"),
                                                        QStringLiteral("Fake Camera 2 (qvga)")}));
        QCOMPARE(CameraBox(dialog)->currentIndex(), 0);
        QCOMPARE(Items(SizeBox(dialog)), QStringList{QStringLiteral("640×480")});
        QCOMPARE(SizeBox(dialog)->currentIndex(), 0);
        // In the tab order right after "自动".
        AutoBox(dialog)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), CameraBox(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), SizeBox(dialog));
    });
    // Nothing chosen, nothing kept.
    QVERIFY(!QFileInfo::exists(SettingsFile()));
}

void TestVideoDlg::secondCameraChosenWithTheKeysIsUsedAndKept()
{
    UseCameras("halves,qvga");
    for (int opening = 0; opening < 2; ++opening) {
        CVideoDlg dialog;
        RunModal(dialog, [&] {
            QVERIFY(Live(dialog));
            if (opening == 0) {
                Click(dialog, res::IDC_BLACK_WHITE);
                AutoBox(dialog)->click();
                CameraBox(dialog)->setFocus();
                QTest::keyClick(CameraBox(dialog), Qt::Key_Down);
            }
            // The second camera, at once, at its own size; grey mode and "自动" stay.
            QCOMPARE(CameraBox(dialog)->currentIndex(), 1);
            QVERIFY(dialog.Capture());
            QCOMPARE(dialog.Capture()->VideoDeviceName(), QStringLiteral("Fake Camera 2 (qvga)"));
            QCOMPARE(Items(SizeBox(dialog)), QStringList{QStringLiteral("320×240")});
            QCOMPARE(SizeBox(dialog)->currentIndex(), 0);
            QVERIFY(WaitFor([&] { return dialog.Preview()->ShownFrame().size() == QSize(320, 240); }));
            QCOMPARE(AutoBox(dialog)->isChecked(), opening == 0);
            QVERIFY(TakePhoto(dialog, *m_main));
            QCOMPARE(LastStillSize(*m_main), QSize(320, 240));
            QString why;
            QVERIFY2(ShowsHalves(QImage(m_main->paths.constLast()), true, 14, &why), qPrintable(why));
        });
    }
    QCOMPARE(m_main->paths.size(), 2);
}

void TestVideoDlg::sizeChosenWithTheMouseGivesStillsOfThatSizeAndIsKept()
{
    // The page camera of a session offers larger sizes too.
    UseCameras("pages");
    QStringList sizes;
    for (int opening = 0; opening < 2; ++opening) {
        CVideoDlg dialog;
        RunModal(dialog, [&] {
            QVERIFY(Live(dialog));
            sizes = Items(SizeBox(dialog));
            QVERIFY2(sizes.size() >= 2, qPrintable(sizes.join(u' ')));
            QCOMPARE(sizes.constFirst(), QStringLiteral("1920×1080"));
            if (opening == 0) {
                QCOMPARE(SizeBox(dialog)->currentText(), QStringLiteral("640×480"));
                ChooseWithTheMouse(SizeBox(dialog), 0);
            }
            QCOMPARE(SizeBox(dialog)->currentText(), QStringLiteral("1920×1080"));
            QCOMPARE(dialog.Capture()->FrameSize(), QSize(1920, 1080));
            QVERIFY(Live(dialog));
            QVERIFY(TakePhoto(dialog, *m_main));
            QCOMPARE(LastStillSize(*m_main), QSize(1920, 1080));
            if (opening == 1) {
                // And back, with the keys: the list's last entry is the smallest.
                SizeBox(dialog)->setFocus();
                QTest::keyClick(SizeBox(dialog), Qt::Key_End);
                QCOMPARE(SizeBox(dialog)->currentText(), QStringLiteral("640×480"));
                QCOMPARE(dialog.Capture()->FrameSize(), QSize(640, 480));
                QVERIFY(WaitFor([&] { return dialog.Preview()->ShownFrame().size() == QSize(640, 480); }));
                QVERIFY(TakePhoto(dialog, *m_main));
                QCOMPARE(LastStillSize(*m_main), QSize(640, 480));
            }
        });
    }
    QCOMPARE(m_main->paths.size(), 3);
}

// Two sizes chosen one after the other for one camera: the second is the one it comes back
// to, after another camera in this opening and at the next start.
void TestVideoDlg::laterSizeChoiceForTheSameCameraIsTheOneKept()
{
    UseCameras("pages,halves");
    for (int opening = 0; opening < 2; ++opening) {
        CVideoDlg dialog;
        RunModal(dialog, [&] {
            QVERIFY(Live(dialog));
            if (opening == 0) {
                QCOMPARE(Items(SizeBox(dialog)), (QStringList{"1920×1080", "1280×960", "640×480"}));
                ChooseWithTheMouse(SizeBox(dialog), 0);
                QCOMPARE(dialog.Capture()->FrameSize(), QSize(1920, 1080));
                ChooseWithTheMouse(SizeBox(dialog), 1);
                QCOMPARE(dialog.Capture()->FrameSize(), QSize(1280, 960));
                ChooseWithTheMouse(CameraBox(dialog), 1);
                QCOMPARE(dialog.Capture()->FrameSize(), QSize(640, 480));
                ChooseWithTheMouse(CameraBox(dialog), 0);
            }
            QCOMPARE(CameraBox(dialog)->currentIndex(), 0);
            QCOMPARE(SizeBox(dialog)->currentText(), QStringLiteral("1280×960"));
            QCOMPARE(dialog.Capture()->FrameSize(), QSize(1280, 960));
            QVERIFY(WaitFor([&] { return dialog.Preview()->ShownFrame().size() == QSize(1280, 960); }));
        });
    }
    const capture::CCameraSettings kept = capture::CCameraSettings::Load();
    QCOMPARE(kept.SizeOf({QStringLiteral("fake:1"), QStringLiteral("Fake Camera 1 (pages)")}),
             QSize(1280, 960));
}

void TestVideoDlg::documentCameraChosenAtItsFullSizeIsKept_data()
{
    QTest::addColumn<bool>("withoutTables");
    QTest::newRow("frames with Huffman tables") << false;
    QTest::newRow("frames without Huffman tables") << true;
}

void TestVideoDlg::documentCameraChosenAtItsFullSizeIsKept()
{
    QFETCH(bool, withoutTables);
    if (withoutTables)
        qputenv("SCANNER_FAKE_NO_HUFFMAN_TABLES", "1");
    const auto restore = qScopeGuard([] { qunsetenv("SCANNER_FAKE_NO_HUFFMAN_TABLES"); });
    UseCameras("halves,docam");
    for (int opening = 0; opening < 2; ++opening) {
        CVideoDlg dialog;
        RunModal(dialog, [&] {
            QVERIFY(Live(dialog));
            if (opening == 0) {
                ChooseWithTheMouse(CameraBox(dialog), 1);
                QCOMPARE(Items(SizeBox(dialog)), (QStringList{"3264×2448", "2592×1944", "1920×1080",
                                                              "1280×960", "1280×720", "640×480"}));
                // Without a size chosen for it, the camera starts at 640 × 480.
                QCOMPARE(SizeBox(dialog)->currentText(), QStringLiteral("640×480"));
                SizeBox(dialog)->setFocus();
                QTest::keyClick(SizeBox(dialog), Qt::Key_Home);
            }
            QCOMPARE(CameraBox(dialog)->currentText(), QStringLiteral("Fake Camera 2 (docam)"));
            QCOMPARE(SizeBox(dialog)->currentText(), QStringLiteral("3264×2448"));
            QVERIFY(dialog.Capture()->SendsJpeg());
            // The live view shows a quarter-size decode; the still is the whole frame.
            QVERIFY(WaitFor([&] { return dialog.Preview()->ShownFrame().size() == QSize(816, 612); }));
            QVERIFY(TakePhoto(dialog, *m_main));
            QCOMPARE(m_main->paths.size(), opening + 1);
            QCOMPARE(LastStillSize(*m_main), QSize(3264, 2448));
        });
    }
    // Every reader takes the stills, also of frames that came without tables.
    for (const QString& path : m_main->paths) {
        QString why;
        QVERIFY2(JpegReadsCleanly(path, &why), qPrintable(why));
    }
    // At the frame's own detail: far nearer to the camera's frame than a copy scaled up from
    // the live view's quarter size would be.
    const QImage still(m_main->paths.constFirst());
    const QImage frame = DocumentCameraFrame();
    QCOMPARE(frame.size(), still.size());
    const QImage scaledCopy = frame.scaled(816, 612, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double own = MeanDifference(still, frame);
    const double scaled = MeanDifference(scaledCopy, frame);
    QVERIFY2(own < scaled / 2,
             qPrintable(QStringLiteral("%1 against %2 of a scaled copy").arg(own).arg(scaled)));
}

void TestVideoDlg::keptCameraOrSizeThatIsGoneFallsBackToTheDefault()
{
    // The second camera at its size, kept; then a start without it, and one where the
    // camera is back but no longer offers the size kept for it.
    capture::CCameraSettings kept;
    kept.SetLastCamera({QStringLiteral("fake:2"), QStringLiteral("Fake Camera 2 (qvga)")});
    kept.SetSize({QStringLiteral("fake:2"), QStringLiteral("Fake Camera 2 (qvga)")}, QSize(320, 240));
    kept.SetSize({QStringLiteral("fake:1"), QStringLiteral("Fake Camera 1 (halves)")}, QSize(1280, 960));
    QVERIFY(kept.Save());
    UseCameras("halves");
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        QCOMPARE(dialog.Capture()->VideoDeviceName(), QStringLiteral("Fake Camera 1 (halves)"));
        QCOMPARE(dialog.Capture()->FrameSize(), QSize(640, 480));
        QCOMPARE(SizeBox(dialog)->currentText(), QStringLiteral("640×480"));
        QVERIFY(TakePhoto(dialog, *m_main));
        QCOMPARE(LastStillSize(*m_main), QSize(640, 480));
    });
    // A kept camera that is there under another number is another camera.
    UseCameras("qvga,halves");
    CVideoDlg renumbered;
    RunModal(renumbered, [&] {
        QVERIFY(Live(renumbered));
        QCOMPARE(CameraBox(renumbered)->currentIndex(), 0);
        QCOMPARE(renumbered.Capture()->VideoDeviceName(), QStringLiteral("Fake Camera 1 (qvga)"));
    });
}

void TestVideoDlg::cameraGoneWhenChosenIsToldAsAnUnpluggedOne()
{
    UseCameras("halves,qvga");
    RecordingModalSeam seam;
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        // The second camera is unplugged between the listing and the choice.
        UseCameras("halves");
        ChooseWithTheMouse(CameraBox(dialog), 1);
        QVERIFY(dialog.StreamFailed());
        QVERIFY(dialog.Preview()->ShownFrame().isNull());
        Click(dialog, res::IDC_TAKE_PHOTO);
        QCOMPARE(seam.boxes().size(), 1);
        QCOMPARE(seam.boxes().constLast().request.text, QStringLiteral("请插入USB视频设备!"));
        QVERIFY(m_main->paths.isEmpty());
        // Plugged back in and chosen again, it shows its picture again.
        UseCameras("halves,qvga");
        ChooseWithTheMouse(CameraBox(dialog), 1);
        QVERIFY(!dialog.StreamFailed());
        QVERIFY(WaitFor([&] { return dialog.Preview()->ShownFrame().size() == QSize(320, 240); }));
        // The window stays usable: the first camera again, and a still of it.
        ChooseWithTheMouse(CameraBox(dialog), 0);
        QVERIFY(!dialog.StreamFailed());
        QVERIFY(Live(dialog));
        QVERIFY(WaitFor([&] { return !dialog.Preview()->ShownFrame().isNull(); }));
        QVERIFY(TakePhoto(dialog, *m_main));
        QCOMPARE(m_main->paths.size(), 1);
        QCOMPARE(seam.boxes().size(), 1);
    });
}

void TestVideoDlg::settingsFileThatCantBeTakenNeverBlocksTheStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("corrupt") << QStringLiteral("corrupt");
    QTest::newRow("another program's") << QStringLiteral("foreign");
    QTest::newRow("a folder in its place: unreadable and unwritable") << QStringLiteral("folder");
    QTest::newRow("a link") << QStringLiteral("link");
    QTest::newRow("a FIFO, whose open would block") << QStringLiteral("fifo");
    // The version alone doesn't make it ours: its camera is not taken.
    QTest::newRow("another program's, saying version 1") << QStringLiteral("foreign, version 1");
}

void TestVideoDlg::settingsFileThatCantBeTakenNeverBlocksTheStart()
{
    QFETCH(QString, kind);
    const QString target = ScannerFolder() + QStringLiteral("linked-elsewhere.json");
    const QByteArray targetBytes = R"json({"format":"digital-scanner camera settings","version":1,)json"
                                   R"json("camera":{"path":"fake:2","name":"Fake Camera 2 (qvga)"}})json";
    const auto cleanUp = qScopeGuard([&] {
        RemoveSettings();
        QFile::remove(target);
    });
    QFile::remove(target);
    if (kind == QLatin1String("corrupt") || kind == QLatin1String("foreign")) {
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == QLatin1String("corrupt")
                       ? QByteArray("{\"format\":\"digital-scanner camera set\0\xff", 40)
                       : QByteArray(R"json({"format":"another program","camera":1})json"));
    } else if (kind == QLatin1String("foreign, version 1")) {
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(targetBytes).replace("digital-scanner camera settings", "another program"));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(SettingsFile()));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(SettingsFile()).constData(), 0600), 0);
        const CWatchdog watchdog(QStringLiteral("the settings read from a FIFO"));
        QVERIFY(!capture::CCameraSettings::Load().LastCamera());
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(targetBytes);
        file.close();
        QVERIFY(QFile::link(target, SettingsFile()));
    }
    UseCameras("halves,qvga");
    RecordingModalSeam seam;
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        // A link is followed for reading like a file: its camera is the one taken.
        const int started = kind == QLatin1String("link") ? 1 : 0;
        QCOMPARE(CameraBox(dialog)->currentIndex(), started);
        ChooseWithTheMouse(CameraBox(dialog), 1 - started);
        QCOMPARE(dialog.Capture()->VideoDeviceName(), Items(CameraBox(dialog))[1 - started]);
        QVERIFY(WaitFor([&] { return !dialog.Preview()->ShownFrame().isNull(); }));
    });
    // The choice made is written over whatever was there, except over a folder or a FIFO;
    // through a link nothing is written: the link itself is replaced.
    QVERIFY(seam.boxes().isEmpty());
    const QFileInfo written(SettingsFile());
    if (kind == QLatin1String("folder")) {
        QVERIFY(written.isDir());
        return;
    }
    if (kind == QLatin1String("fifo")) {
        QVERIFY(!written.isFile() && written.exists());
        return;
    }
    QVERIFY(written.isFile() && !written.isSymLink());
    const capture::CCameraSettings reread = capture::CCameraSettings::Load();
    QVERIFY(reread.LastCamera());
    QCOMPARE(reread.LastCamera()->name, QStringLiteral("Fake Camera %1")
                                            .arg(kind == QLatin1String("link") ? QStringLiteral("1 (halves)")
                                                                               : QStringLiteral("2 (qvga)")));
    if (kind == QLatin1String("link")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), targetBytes);
    }
}

void TestVideoDlg::noCameraTellsOnceAndCloses()
{
    UseCameras("none");
    RecordingModalSeam seam;
    CVideoDlg dialog;
    bool closedByItself = true;
    QTimer::singleShot(5000, &dialog, [&] {
        closedByItself = false;
        dialog.done(kEndedByTheTest);
    });
    dialog.DoModal();
    QVERIFY(closedByItself);
    QCOMPARE(seam.boxes().size(), 1);
    const platform::MessageBoxRequest box = seam.boxes()[0].request;
    QCOMPARE(box.text, QStringLiteral("请插入USB视频设备!"));
    QCOMPARE(box.caption, QStringLiteral("温馨提示"));
    QCOMPARE(box.buttons, platform::MessageBoxButtons::Ok);
    QCOMPARE(box.icon, platform::MessageBoxIcon::None);
    QCOMPARE(box.owner.data(), &dialog);
    QVERIFY(dialog.Capture() == nullptr);
    QVERIFY(m_main->paths.isEmpty());
}

void TestVideoDlg::escStopsTheCameraAndItOpensAgain()
{
    for (int opening = 0; opening < 2; ++opening) {
        CVideoDlg dialog;
        const int result = RunModal(dialog, [&] {
            QVERIFY(Live(dialog));
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
            QVERIFY(dialog.Capture() == nullptr);
            QVERIFY(dialog.Preview()->FrameSource() == nullptr);
        });
        QCOMPARE(result, int(platform::IDC_CANCEL));
    }
}

void TestVideoDlg::unplugStopsThePictureAndTheWindowStillCloses()
{
    UseCameras("unplug");
    qputenv("SCANNER_FAKE_UNPLUG_FRAMES", "5");
    const auto restore = qScopeGuard([] { qunsetenv("SCANNER_FAKE_UNPLUG_FRAMES"); });
    RecordingModalSeam seam;
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(WaitFor([&] { return dialog.StreamFailed(); }));
        QVERIFY(dialog.Preview()->ShownFrame().isNull());
        // No frame comes any more: each click is told so, and nothing is listed.
        for (int click = 1; click <= 3; ++click) {
            Click(dialog, res::IDC_TAKE_PHOTO);
            QCOMPARE(seam.boxes().size(), click);
            QCOMPARE(seam.boxes().constLast().request.text, QStringLiteral("请插入USB视频设备!"));
            QCOMPARE(seam.boxes().constLast().request.owner.data(), &dialog);
        }
        QVERIFY(m_main->paths.isEmpty());
        QVERIFY(Stills().isEmpty());
        QVERIFY(dialog.close());
        QVERIFY(dialog.Capture() == nullptr);
    });
}

void TestVideoDlg::closingWhileTheWritersErrorBoxIsUpDoesNotHang()
{
    // The still can't be written past its first kilobyte, as on a full disk: the writer's
    // box comes up, held by the streaming thread, and the user closes the video window
    // before answering it.
    RecordingModalSeam seam;
    CVideoDlg dialog;
    bool closedDuringBox = false;
    seam.onMessageBox = [&](const platform::MessageBoxRequest& request) {
        if (request.caption == QLatin1String("JPEG Fatal Error")) {
            dialog.close();
            closedDuringBox = !dialog.isVisible() && dialog.Capture() == nullptr;
        }
        return int(platform::IDOK);
    };
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const CScopedFullDisk fullDisk(1024);
        Click(dialog, res::IDC_TAKE_PHOTO);
    });
    QVERIFY(closedDuringBox);
    const auto boxes = seam.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].request.text, QStringLiteral("Output file write error --- out of disk space?"));
    QCOMPARE(boxes[0].request.owner.data(), &dialog);
    // The writer's box is the one box; the still it could not write is neither listed nor
    // left in the folder.
    QVERIFY(m_main->paths.isEmpty());
    QVERIFY(Stills().isEmpty());
}

void TestVideoDlg::stillThatFailsIsToldOnceNeitherListedNorLeft_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("caption");  // of the one box the user sees
    QTest::newRow("full disk, no room") << "no room"
                                        << "JPEG Fatal Error";
    QTest::newRow("full disk, 16 KB of room") << "16 KB"
                                              << "JPEG Fatal Error";
    QTest::newRow("capture folder that can't be written") << "read-only folder"
                                                          << "错误";
    QTest::newRow("capture folder gone") << "folder gone"
                                         << "错误";
}

void TestVideoDlg::stillThatFailsIsToldOnceNeitherListedNorLeft()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, caption);
    const QFileDevice::Permissions writable = QFile::permissions(CaptureFolder());
    const auto restore = qScopeGuard([&] { QFile::setPermissions(CaptureFolder(), writable); });
    if (obstacle == QLatin1String("read-only folder")) {
        QVERIFY(QFile::setPermissions(CaptureFolder(), QFile::ReadOwner | QFile::ExeOwner));
        if (QFileInfo(CaptureFolderWithoutSlash()).isWritable())
            QSKIP("the folder's permissions don't hold for this user (root)");
    }
    // A page gives stills of far more than 16 KB.
    UseCameras("page");
    RecordingModalSeam seam;
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        if (obstacle == QLatin1String("folder gone"))
            QVERIFY(QDir(CaptureFolder()).removeRecursively());
        const rlim_t room = obstacle == QLatin1String("no room") ? 0
                            : obstacle == QLatin1String("16 KB") ? 16384
                                                                 : RLIM_INFINITY;
        const CScopedFullDisk fullDisk(room);
        Click(dialog, res::IDC_TAKE_PHOTO);
        // The failure may be reported after the wait: the window keeps running meanwhile.
        QVERIFY2(WaitFor([&] { return !seam.boxes().isEmpty(); }), "no box told the failure");
        QTest::qWait(100);
    });
    QCOMPARE(seam.boxes().size(), 1);
    const platform::MessageBoxRequest box = seam.boxes()[0].request;
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
    if (caption == QLatin1String("错误"))
        QVERIFY(box.text.startsWith(QStringLiteral("无法保存文件：") + CaptureFolder()));
    QVERIFY(m_main->paths.isEmpty());
    QFile::setPermissions(CaptureFolder(), writable);
    QVERIFY(Stills().isEmpty());
    MakeSureCaptureFolderExists();
}

void TestVideoDlg::closingJustAfterTheClickListsOnlyWholeStills_data()
{
    QTest::addColumn<int>("closeAfterMilliseconds");
    for (const int milliseconds : {0, 5, 20, 60})
        QTest::addRow("%d ms", milliseconds) << milliseconds;
}

void TestVideoDlg::closingJustAfterTheClickListsOnlyWholeStills()
{
    QFETCH(int, closeAfterMilliseconds);
    RecordingModalSeam seam;
    CVideoDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(Live(dialog));
        // The timer runs inside the click's wait for its still.
        QTimer::singleShot(closeAfterMilliseconds, Qt::PreciseTimer, &dialog, [&] { dialog.close(); });
        Click(dialog, res::IDC_TAKE_PHOTO);
        QVERIFY2(WaitFor([&] { return !dialog.isVisible(); }), "the window did not close");
    });
    // Whatever was written whole is listed once; nothing else is, and nothing cut short
    // stays behind.
    for (const bool complete : m_main->completeWhenAnnounced)
        QVERIFY(complete);
    QStringList listed;
    for (const QString& path : m_main->paths)
        listed.append(QFileInfo(path).fileName());
    QCOMPARE(listed, Stills());
    QVERIFY(seam.boxes().isEmpty());
}

void TestVideoDlg::stillUnderATakenNameIsListedUnderTheNameItWasWrittenTo()
{
    // A dangling link is a name the naming on the click sees as free and the writer's
    // exclusive creation sees as taken, as a file made between the two would be. One for
    // each of the next seconds, so the click's second has one whenever it falls.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int second = 0; second < 5; ++second) {
        const QString name = StillFileName(now.addSecs(second));
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/still"), CaptureFolder() + name));
        taken.append(name);
    }
    const auto removeLinks = qScopeGuard([&] {
        for (const QString& name : taken)
            QFile::remove(CaptureFolder() + name);
    });
    // A still that can't be written would open a box nobody answers: the seam answers it
    // at once, so that such a fault fails the checks below instead of waiting out the run.
    RecordingModalSeam seam;
    platform::SetMainWindow(nullptr);
    CScannerDlg scanner;
    platform::SetMainWindow(&scanner);
    RunModal(scanner, [&] {
        QTimer::singleShot(0, [&] {
            auto* video = qobject_cast<CVideoDlg*>(QApplication::activeModalWidget());
            if (!video)
                return;
            if (Live(*video))
                Click(*video, res::IDC_TAKE_PHOTO);
            video->close();
        });
        QTest::mouseClick(scanner.control<QPushButton>(res::IDC_SCAN), Qt::LeftButton);
        QCOMPARE(scanner.Pictures().Count(), 1);
        const QString listed = scanner.Pictures().At(0);
        QVERIFY2(listed.endsWith(QStringLiteral("-2.jpg")), qPrintable(listed));
        QVERIFY(taken.contains(
            QFileInfo(listed).fileName().replace(QStringLiteral("-2.jpg"), QStringLiteral(".jpg"))));
        QVERIFY(!QImage(listed).isNull());
        const auto* strip = scanner.control<platform::CListView>(res::IDC_PICTURE_LIST);
        QVERIFY(!strip->item(0)->icon().pixmap(QSize(45, 37)).toImage().isNull());
    });
    platform::SetMainWindow(m_main.get());
    QVERIFY(seam.boxes().isEmpty());
}

void TestVideoDlg::stillFailingAfterTheWindowBeganClosingDoesNotHoldItsTeardown()
{
    // The window has closed its channel and now blocks the GUI thread stopping the pipeline,
    // which waits for the streaming thread; that thread's still fails only now (full disk)
    // and its error box must not wait for the blocked GUI thread.
    RecordingModalSeam seam;
    QWidget window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto channel = platform::CWindowChannel::Open(&window);
    CGrabberCallback grabber;
    grabber.SetOwnerChannel(channel);
    grabber.RequestStill(CaptureFolder() + QStringLiteral("late.jpg"), 640, 480);
    channel->Close();

    const CScopedFullDisk fullDisk(1024);
    std::vector<unsigned char> frame(static_cast<std::size_t>(capture::kFrameBytes), 0x80);
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread streaming([&] {
        grabber.BufferCB(0.0, frame.data(), capture::kFrameBytes);
        finished.set_value();
    });
    // Blocked as in a pipeline's stop: no events run on the GUI thread meanwhile.
    const bool returned = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    WaitFor([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    JoinWithin(streaming, QStringLiteral("the streaming thread's late still to end"));
    QVERIFY2(returned, "the streaming thread waited for the blocked GUI thread");
    QCoreApplication::processEvents();
    QVERIFY(seam.boxes().isEmpty());  // nothing shown for a window that was already closing
}

void TestVideoDlg::scanInTheMainWindowOpensTheCameraAndFillsTheStrip()
{
    platform::SetMainWindow(nullptr);
    CScannerDlg scanner;
    platform::SetMainWindow(&scanner);
    bool videoWindowSeen = false;
    RunModal(scanner, [&] {
        for (int opening = 0; opening < 2; ++opening) {
            QTimer::singleShot(0, [&] {
                auto* video = qobject_cast<CVideoDlg*>(QApplication::activeModalWidget());
                if (!video)
                    return;
                videoWindowSeen = Live(*video) && video->parentWidget() == &scanner;
                Click(*video, res::IDC_TAKE_PHOTO);
                video->close();
            });
            QTest::mouseClick(scanner.control<QPushButton>(res::IDC_SCAN), Qt::LeftButton);
            QVERIFY(videoWindowSeen);
            QCOMPARE(scanner.Pictures().Count(), opening + 1);
        }
    });
    platform::SetMainWindow(m_main.get());
}

QTEST_MAIN(TestVideoDlg)
#include "tst_VideoDlg.moc"
