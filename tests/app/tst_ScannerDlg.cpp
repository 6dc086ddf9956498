// The main window as a user meets it: its place on the screen, its controls and their
// layout, its background, how it ends, and the strip of pictures announced to it.

#include "ModalRun.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/PictureAddedEvent.h"
#include "platform/PictureControl.h"
#include "res/ResourceIds.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using platform::CListView;

namespace {

// Compared exactly with pixels grabbed from the window, without the tolerance that pictures get.
const QColor kBackground(128, 176, 216);

// JPEG coding and scaling shift colours a little, so each channel may be off by `tolerance`: (250,
// 5, 3) passes for pure red, while (240, 0, 0) is 15 away and does not.
bool Near(QColor a, QColor b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Asks for the icon at the strip's own icon size and reads the middle, away from any margin or
// blended edge. The icon must hold a picture, since a null one yields an image without pixels.
QColor CentreColour(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(45, 37)).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

CListView* Strip(const CScannerDlg& dialog)
{
    return dialog.control<CListView>(res::IDC_PICTURE_LIST);
}

}  // namespace

// Each test builds its own CScannerDlg and does its checks inside RunModal, while the window is
// open. A failed check there leaves only the lambda, so what must hold afterwards is checked again
// outside it.
class TestScannerDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void opensOverTheScreenWithItsControls();
    void textBoxFollowsTheWindowsSize_data();
    void textBoxFollowsTheWindowsSize();
    void textBoxFollowsMaximiseAndRestore();
    void makesTheCaptureFolderWithItsParent();
    void opensSilentlyWhenTheCaptureFolderCantBeMade();
    void endsWith_data();
    void endsWith();
    void enterInTheTextBoxDoesNotEnd();
    void tabWalksTheControlsInTheTemplatesOrder();
    void enterAndEscOnEveryKindOfControl_data();
    void enterAndEscOnEveryKindOfControl();
    void announcedPicturesAppearInOrder();
    void unreadablePictureLeavesAnEmptyPlace_data();
    void unreadablePictureLeavesAnEmptyPlace();
    void startsWithAnEmptyStripWhateverTheFolderHolds();
    void selectedPictureIsTheLowestSelectedItem();
    void spaceOnAFocusedThumbnailActsAsTheClick();

private:
    QString writePicture(const QString& name, QColor colour);

    // Lives as long as the test object, so the fixtures outlast each dialog that shows them. A
    // name used twice means the same path.
    QTemporaryDir m_pictures;
};

// Qt Test calls this before each test function and before each data row, so no row sees folders
// made by the one before.
void TestScannerDlg::init()
{
    // Each test's HOME is its own (the test runner's wrapper); start from a missing folder.
    QDir(ScannerFolder()).removeRecursively();
}

// The ending of the name picks the encoding: .bmp in either case gives a BMP, anything else a
// JPEG, so "blue.JPG" is a JPEG.
QString TestScannerDlg::writePicture(const QString& name, QColor colour)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_pictures.filePath(name);
    const QByteArray bytes =
        name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive) ? EncodeBmp(image) : EncodeJpeg(image);
    // A QVERIFY returns without a value and can't be used in a function that returns a string; a
    // missing fixture stops the whole run instead.
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestScannerDlg::opensOverTheScreenWithItsControls()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("数码扫描仪"));
        // The outer frame, not the client area, fills the screen's width and leaves 20 px at the
        // bottom: a 1024 × 768 screen gives a 1024 × 748 frame.
        QCOMPARE(dialog.frameGeometry(), QRect(0, 0, screen.width(), screen.height() - 20));
        QVERIFY(!dialog.windowIcon().isNull());

        QVERIFY(!dialog.control(res::IDC_PROGRESS)->isVisible());
        QVERIFY(dialog.control(res::IDC_RECOGNIZE)->isVisible());
        QVERIFY(dialog.control(res::IDC_RECOGNIZE)->isEnabled());
        // Controls other than the text box keep their template places: 1.5 px a unit.
        QCOMPARE(dialog.control(res::IDC_PICTURE_LIST)->geometry(), QRect(107, 50, 294, 234));
        QCOMPARE(dialog.control(res::IDC_SCAN)->geometry(), QRect(6, 78, 95, 77));
        QCOMPARE(Strip(dialog)->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(Strip(dialog)->iconSize(), QSize(45, 37));

        // The grab shows what is really painted. Of the three points, the one at x = 2 lies left
        // of the text box, which starts at x = 5, and the one at the far right lies in the margin
        // beside it.
        const QImage shown = dialog.grab().toImage();
        for (const QPoint at :
             {QPoint(790, 150), QPoint(2, shown.height() - 2), QPoint(shown.width() - 2, shown.height() - 2)})
            QCOMPARE(shown.pixelColor(at), kBackground);
    });
}

void TestScannerDlg::textBoxFollowsTheWindowsSize_data()
{
    QTest::addColumn<QSize>("size");
    // This size and the next two vary width and height separately, so an edge tied to the wrong
    // dimension shows up.
    QTest::newRow("smaller") << QSize(640, 400);
    QTest::newRow("larger") << QSize(1200, 900);
    QTest::newRow("tall and narrow") << QSize(500, 1000);
}

void TestScannerDlg::textBoxFollowsTheWindowsSize()
{
    QFETCH(QSize, size);
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QWidget* text = dialog.control(res::IDC_RECOGNIZED_TEXT);
        // Noted before the resize, to show afterwards that the text box alone has followed the
        // window.
        const QRect listBefore = dialog.control(res::IDC_PICTURE_LIST)->geometry();
        dialog.resize(size);
        // The new size may only take effect once the event loop has run, so the test waits for it
        // before measuring.
        QTRY_COMPARE(dialog.size(), size);

        // Its left and top stay; its right and bottom edges stay 10 and 20 px inside the
        // window's outer frame, measured in client coordinates.
        const QRect frame = dialog.frameGeometry();
        // The frame is in screen coordinates and the controls in client coordinates; subtracting
        // this origin brings the frame's edges into the controls' terms.
        const QPoint client = dialog.geometry().topLeft();
        QCOMPARE(text->geometry().topLeft(), QPoint(5, 309));
        // Uses left plus width because QRect::right() is one less than the true edge. For a 640 ×
        // 400 window without a frame the box must end at x = 630 and y = 380, which makes it 625 ×
        // 71 from its corner at (5, 309).
        QCOMPARE(text->geometry().left() + text->width(), frame.left() + frame.width() - client.x() - 10);
        QCOMPARE(text->geometry().top() + text->height(), frame.top() + frame.height() - client.y() - 20);
        QCOMPARE(dialog.control(res::IDC_PICTURE_LIST)->geometry(), listBefore);

        const QImage shown = dialog.grab().toImage();
        QCOMPARE(shown.pixelColor(size.width() - 2, size.height() - 2), kBackground);
        // Five pixels from the right is inside the 10 px margin. In the two taller windows half
        // the height is beside the text box, so a box that grew too wide would cover the point.
        QCOMPARE(shown.pixelColor(size.width() - 5, size.height() / 2), kBackground);
    });
}

void TestScannerDlg::textBoxFollowsMaximiseAndRestore()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QWidget* text = dialog.control(res::IDC_RECOGNIZED_TEXT);
        // Measures afresh at each call how far the text box's bottom right corner is from the
        // frame's, in client coordinates. The margins to keep are 10 across and 20 down.
        const auto bottomRightGap = [&] {
            const QRect frame = dialog.frameGeometry();
            const QPoint client = dialog.geometry().topLeft();
            return QPoint(frame.left() + frame.width() - client.x() - (text->x() + text->width()),
                          frame.top() + frame.height() - client.y() - (text->y() + text->height()));
        };
        // The window opens 20 px shorter than the screen, so maximising can change its size; the
        // wait below depends on that difference.
        const QSize placed = dialog.size();
        dialog.showMaximized();
        QTRY_VERIFY(dialog.size() != placed);
        QCOMPARE(bottomRightGap(), QPoint(10, 20));
        dialog.showNormal();
        // Waiting for exactly the opening size makes sure the second gap is measured after the
        // restore and not on the maximised layout.
        QTRY_COMPARE(dialog.size(), placed);
        QCOMPARE(bottomRightGap(), QPoint(10, 20));
    });
}

void TestScannerDlg::makesTheCaptureFolderWithItsParent()
{
    // Proves that init() has cleared the way, so a folder found later was made by the dialog.
    QVERIFY(!QDir(ScannerFolder()).exists());
    CScannerDlg dialog;
    RunModal(dialog, [&] { QVERIFY(QDir(CaptureFolder()).exists()); });
}

void TestScannerDlg::opensSilentlyWhenTheCaptureFolderCantBeMade()
{
    // A file where the home folder should be: no folder can be made below it, even by root.
    QTemporaryDir scratch;
    const QString blocker = scratch.filePath(QStringLiteral("not-a-folder"));
    // The blocker is an ordinary file, and HOME is then pointed at a path below it.
    QVERIFY(WriteFile(blocker, "x"));
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(blocker + QStringLiteral("/home")));
    // The environment belongs to the whole process. The guard puts HOME back even when a check
    // returns early, or the tests after this one would inherit the blocked path.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });

    RecordingModalSeam user;
    CScannerDlg dialog;
    // Set inside the modal run and checked after it, so the test can't pass without the window
    // having been shown.
    bool opened = false;
    RunModal(dialog, [&] {
        opened = dialog.isVisible();
        QVERIFY(!QDir(CaptureFolder()).exists());
    });
    QVERIFY(opened);
    QVERIFY(user.boxes().isEmpty());
}

void TestScannerDlg::endsWith_data()
{
    QTest::addColumn<int>("key");  // 0: the close box
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("throughClose");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(platform::IDC_CANCEL) << false;
    // Enter ends the window only because the strip leaves the key to the dialog; the text box,
    // tested separately, keeps it.
    QTest::newRow("Enter on the strip") << int(Qt::Key_Return) << int(platform::IDC_OK) << false;
    QTest::newRow("close box") << 0 << int(platform::IDC_CANCEL) << true;
}

void TestScannerDlg::endsWith()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(bool, throughClose);
    RecordingModalSeam user;
    CScannerDlg dialog;
    // RunModal gives back the result the dialog ended with, which tells Enter (IDC_OK) from Esc
    // and the close box (both IDC_CANCEL).
    const int ended = RunModal(dialog, [&] {
        dialog.AddPicture(writePicture(QStringLiteral("a.jpg"), Qt::red));
        // When the window opens a button has the focus, and Enter there would press it instead of
        // ending the window.
        Strip(dialog)->setFocus();
        if (key)
            QTest::keyClick(Strip(dialog), Qt::Key(key));
        else
            dialog.close();
    });
    QCOMPARE(ended, result);
    // Only the close passes through the window's close handler, which lets go of the
    // thumbnails; nothing is asked either way.
    QCOMPARE(Strip(dialog)->ImageList() == nullptr, throughClose);
    QVERIFY(user.boxes().isEmpty());
}

void TestScannerDlg::enterInTheTextBoxDoesNotEnd()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        auto* text = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
        text->setFocus();
        // The box takes Return as a new line. If it let the key through, the dialog would end with
        // IDC_OK as it does from the strip.
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
    });
}

void TestScannerDlg::tabWalksTheControlsInTheTemplatesOrder()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        // Focus and Tab work only in the active window, so the walk can't start earlier.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QList<QWidget*> expected;
        // The template's own order is the expected order; controls without CS_TABSTOP are left out
        // because Tab skips them.
        for (const platform::ControlTemplate& each : dialog.Template()->controls) {
            if (platform::HasStyle(each.styles, platform::CS_TABSTOP))
                expected << dialog.control(each.id);
        }
        QCOMPARE(dialog.focusWidget(), expected.first());
        QList<QWidget*> walked{dialog.focusWidget()};
        // Presses Tab once for each expected control, which records one more entry than there are
        // controls: with A, B and C the walk is A, B, C, A.
        for (int i = 1; i < expected.size() + 1; ++i) {
            // Sent to the window and not to a widget, so each press reaches whichever control has
            // the focus by then.
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
            walked << dialog.focusWidget();
        }
        QCOMPARE(walked, expected + QList<QWidget*>{expected.first()});  // and round again
    });
}

void TestScannerDlg::enterAndEscOnEveryKindOfControl_data()
{
    // The preview and the progress bar never take the focus, so no key reaches them.
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");      // kEndedByTheTest: the window stays open
    QTest::addColumn<bool>("pressesIt");  // the focused button runs its command
    const int kept = kEndedByTheTest;
    const struct {
        const char* kind;
        int id;
        bool button;
        // Holds for both Enter keys. Esc needs no field, as it ends the window with IDC_CANCEL
        // from every kind of control and presses nothing.
        int enterResult;
    } controls[] = {
        {"strip", res::IDC_PICTURE_LIST, false, platform::IDC_OK},
        {"text box", res::IDC_RECOGNIZED_TEXT, false, kept},
        {"icon button with a caption", res::IDC_RECOGNIZE, true, kept},
        {"menu button", res::IDC_FILE_MENU, true, kept},
        {"icon button without a caption", res::IDC_ROTATE_LEFT, true, kept},
        {"flat button", res::IDC_IMPORT, true, kept},
    };
    // Three rows for each kind, one for each key. A button takes either Enter as a press and the
    // window stays, so its result is `kept`.
    for (const auto& c : controls) {
        QTest::addRow("%s, Enter", c.kind) << c.id << int(Qt::Key_Return) << c.enterResult << c.button;
        QTest::addRow("%s, keypad Enter", c.kind) << c.id << int(Qt::Key_Enter) << c.enterResult << c.button;
        QTest::addRow("%s, Esc", c.kind) << c.id << int(Qt::Key_Escape) << int(platform::IDC_CANCEL) << false;
    }
}

// Keys as the user types them, into the window, after a click on a thumbnail has taken the
// focus from the button that had it when the window opened.
void TestScannerDlg::enterAndEscOnEveryKindOfControl()
{
    QFETCH(int, control);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(bool, pressesIt);
    RecordingModalSeam user;
    CScannerDlg dialog;
    // Collects every button press in the window, so a key that sets off the wrong button, or the
    // right one twice, is caught too.
    QList<int> pressed;
    // What a pressed button opens above the window (a popup menu, the language dialog) is
    // closed at once, as a user would with Esc.
    QStringList opened;
    // A menu or dialog opened by the key runs its own event loop, and the key click doesn't return
    // until that ends. The timer still fires inside that loop and can close it.
    QTimer closeAbove;
    connect(&closeAbove, &QTimer::timeout, [&] {
        // A popup menu is not a modal widget, so it is looked for first. The main window is itself
        // modal and must be passed over, or the timer would close it.
        QWidget* above = QApplication::activePopupWidget();
        if (!above && QApplication::activeModalWidget() != &dialog)
            above = QApplication::activeModalWidget();
        if (above) {
            // The class name is noted before closing, while the widget is certain to exist.
            opened << QString::fromLatin1(above->metaObject()->className());
            above->close();
        }
    });
    // Has to be running before the modal run starts, since no line of the test gets a turn while
    // something is open above the window.
    closeAbove.start(10);
    const int ended = RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        for (const platform::ControlTemplate& each : dialog.Template()->controls) {
            // The id is captured by value, because `each` changes with every turn of the loop.
            if (auto* button = qobject_cast<QAbstractButton*>(dialog.control(each.id)))
                connect(button, &QAbstractButton::clicked, &dialog,
                        [&pressed, id = each.id] { pressed << id; });
        }
        QVERIFY2(dialog.focusWidget() && dialog.focusWidget()->inherits("QPushButton"),
                 "a button has the focus when the window opens");
        // The picture is added and clicked for every row: 识别 asks for a language only with a
        // picture selected.
        dialog.AddPicture(writePicture(QStringLiteral("a.jpg"), Qt::red));
        CListView* strip = Strip(dialog);
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                          strip->visualItemRect(strip->item(0)).center());
        QCOMPARE(dialog.focusWidget(), strip);
        QWidget* target = dialog.control(control);
        // A click on the viewport, which receives the text box's mouse events, gives it the focus.
        // The buttons are reached with Tab instead, since clicking one would press it and spoil
        // the record.
        if (control == res::IDC_RECOGNIZED_TEXT)
            QTest::mouseClick(static_cast<QPlainTextEdit*>(target)->viewport(), Qt::LeftButton);
        // Does nothing when the target has the focus already, as the strip and the text box do.
        // The limit of 20 ends the walk if Tab never gets there, and the next check then fails.
        for (int tabs = 0; dialog.focusWidget() != target && tabs < 20; ++tabs)
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        QCOMPARE(dialog.focusWidget(), target);

        QTest::keyClick(dialog.windowHandle(), Qt::Key(key));
    });
    QCOMPARE(ended, result);
    QCOMPARE(pressed, pressesIt ? QList<int>{control} : QList<int>{});
    // A pressed button runs its command: 识别 asks for the language of the selected
    // picture, 文件 shows its menu, 导入图片 asks for a file; nothing else opens anything.
    QStringList expected;
    if (pressesIt && control == res::IDC_RECOGNIZE)
        expected << QStringLiteral("CLanguageDlg");
    if (pressesIt && control == res::IDC_FILE_MENU)
        expected << QStringLiteral("QMenu");
    QCOMPARE(opened, expected);
    // The file dialog goes through the recording seam, so it is counted there and adds nothing to
    // `opened`.
    QCOMPARE(user.fileDialogs().size(), pressesIt && control == res::IDC_IMPORT ? 1 : 0);
    QVERIFY(user.boxes().isEmpty());
}

void TestScannerDlg::announcedPicturesAppearInOrder()
{
    // The red picture is announced twice on purpose: a repeated path gets a place of its own, so
    // four announcements make four items. The set also mixes BMP with JPEG and an upper-case
    // ending.
    const QStringList paths{writePicture(QStringLiteral("red.jpg"), Qt::red),
                            writePicture(QStringLiteral("green.bmp"), Qt::green),
                            writePicture(QStringLiteral("red.jpg"), Qt::red),
                            writePicture(QStringLiteral("blue.JPG"), Qt::blue)};
    const QList<QColor> colours{Qt::red, Qt::green, Qt::red, Qt::blue};
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : paths)
            QCOMPARE(platform::SendPictureAdded(&dialog, path), 0);

        // The list of paths and the strip are separate, and an item's index must mean the same
        // picture in both.
        QCOMPARE(dialog.Pictures().Count(), paths.size());
        CListView* strip = Strip(dialog);
        QCOMPARE(strip->count(), paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            QCOMPARE(dialog.Pictures().At(i), paths[i]);
            QCOMPARE(strip->item(i)->text(), QString());
            // Each item uses the image of its own index; the second red one shows image 2 and
            // doesn't share image 0.
            QCOMPARE(strip->ItemImage(i), i);
            QVERIFY2(Near(CentreColour(strip->item(i)->icon()), colours[i]), qPrintable(paths[i]));
        }
        // Nothing new is selected or previewed.
        QCOMPARE(dialog.SelectedPicture(), -1);
    });
}

void TestScannerDlg::unreadablePictureLeavesAnEmptyPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // empty with a name ending in "missing": no file

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    const QByteArray jpeg = EncodeJpeg(picture);
    QTest::newRow("no such file") << QStringLiteral("missing.jpg") << QByteArray();
    // Unlike the row above, the file exists here but has no content, so opening it succeeds and
    // only decoding fails.
    QTest::newRow("zero bytes") << QStringLiteral("empty.jpg") << QByteArray("");
    // Half the bytes keep the start of the JPEG intact, so the file still begins like a picture
    // and fails only further in.
    QTest::newRow("truncated JPEG") << QStringLiteral("cut.jpg") << jpeg.left(jpeg.size() / 2);
    QTest::newRow("text named .jpg") << QStringLiteral("text.jpg") << QByteArray("not a picture\n");
    // The few bytes of a small JPEG claim a size that would need 60000 × 60000 × 4 bytes, about
    // 14.4 GB, once decoded. The window must come through this with an empty place like the
    // others.
    QTest::newRow("claims 60000 x 60000")
        << QStringLiteral("huge.jpg") << WithClaimedJpegSize(jpeg, 60000, 60000);
    // In a BMP the 14-byte file header is followed by the 4-byte size of the next header, which is
    // overwritten here with its largest value.
    QTest::newRow("broken BMP header")
        << QStringLiteral("broken.bmp") << WithBmpField(EncodeBmp(picture), 14, 4, 0xFFFFFFFFu);
}

void TestScannerDlg::unreadablePictureLeavesAnEmptyPlace()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // For the "missing" row only the path is formed and no file is written.
    const QString bad = m_pictures.filePath(name);
    if (!name.startsWith(QLatin1String("missing")))
        QVERIFY(WriteFile(bad, bytes));

    // Five pictures, the third of them unreadable; odd characters in the names change nothing.
    const QStringList paths{writePicture(QStringLiteral("one with spaces.jpg"), Qt::red),
                            writePicture(QStringLiteral("two \"quoted\" 'too'.jpg"), Qt::green), bad,
                            writePicture(QStringLiteral("第四张.jpg"), Qt::blue),
                            writePicture(QStringLiteral("fifth.bmp"), Qt::magenta)};
    // The invalid colour in third place keeps the indices in step with `paths`; it is never
    // compared.
    const QList<QColor> colours{Qt::red, Qt::green, QColor(), Qt::blue, Qt::magenta};
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : paths)
            platform::SendPictureAdded(&dialog, path);

        CListView* strip = Strip(dialog);
        // The bad picture still counts, so the ones after it keep their numbers and the strip
        // stays in step with the list of paths.
        QCOMPARE(strip->count(), 5);
        QCOMPARE(dialog.Pictures().Count(), 5);
        QCOMPARE(dialog.Pictures().At(2), bad);
        QVERIFY(strip->item(2)->icon().isNull());
        // Items 3 and 4 matter most: were the failed image simply left out, they would show their
        // neighbour's picture.
        for (int i : {0, 1, 3, 4})
            QVERIFY2(Near(CentreColour(strip->item(i)->icon()), colours[i]), qPrintable(paths[i]));
    });
}

void TestScannerDlg::startsWithAnEmptyStripWhateverTheFolderHolds()
{
    // init() has removed the folder, so it must be made again before the dialog exists for a
    // picture to be waiting in it.
    QVERIFY(MakeSureCaptureFolderExists());
    QImage earlier(32, 24, QImage::Format_RGB32);
    earlier.fill(Qt::gray);
    // A readable JPEG, so an empty strip can't be put down to a file that failed to load.
    QVERIFY(WriteFile(CaptureFolder() + QStringLiteral("09050706152011.jpg"), EncodeJpeg(earlier)));

    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QCOMPARE(dialog.Pictures().Count(), 0);
        QCOMPARE(Strip(dialog)->count(), 0);
    });
}

void TestScannerDlg::selectedPictureIsTheLowestSelectedItem()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (int i = 0; i < 4; ++i)
            dialog.AddPicture(writePicture(QStringLiteral("p%1.jpg").arg(i), Qt::cyan));
        CListView* strip = Strip(dialog);
        QWidget* area = strip->viewport();
        // Works out the place at each call, in the viewport coordinates that the clicks use.
        const auto centreOf = [&](int i) { return strip->visualItemRect(strip->item(i)).center(); };

        // A plain click replaces the selection and a Ctrl click adds to it, so the three clicks
        // leave 2, then 2 and 3, then 1, 2 and 3. The lowest of these, 1, is the selected picture.
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, centreOf(2));
        QCOMPARE(dialog.SelectedPicture(), 2);
        QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, centreOf(3));
        QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, centreOf(1));
        QCOMPARE(dialog.SelectedPicture(), 1);

        // A click on empty space clears the selection.
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier,
                          QPoint(area->width() - 3, area->height() - 3));
        QCOMPARE(dialog.SelectedPicture(), -1);
    });
}

// Arrow keys move the focus and the selection, as before; Space on the focused thumbnail
// shows its picture in the preview and makes it the current one, as a click does.
void TestScannerDlg::spaceOnAFocusedThumbnailActsAsTheClick()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // One plain colour for each picture, so the middle pixel of the preview tells which one is
        // shown.
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < colours.size(); ++i)
            dialog.AddPicture(writePicture(QStringLiteral("p%1.jpg").arg(i), colours[i]));
        CListView* strip = Strip(dialog);
        auto* preview = dialog.control<platform::CPictureControl>(res::IDC_PREVIEW);
        // Reads the picture the control holds. With none it gives an invalid colour, whose
        // channels are 0, so it can't be taken for red, green or blue.
        const auto shown = [&] {
            const QImage picture = preview->Picture();
            return picture.isNull() ? QColor()
                                    : picture.pixelColor(picture.width() / 2, picture.height() / 2);
        };
        // The click shows the first picture and also gives the strip the focus, which the keys
        // below rely on.
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                          strip->visualItemRect(strip->item(0)).center());
        QVERIFY(Near(shown(), Qt::red));

        QTest::keyClick(dialog.windowHandle(), Qt::Key_Right);
        QCOMPARE(strip->currentRow(), 1);
        QVERIFY(Near(shown(), Qt::red));  // moving alone changes nothing shown
        // Until now the current row was 1 and the preview still showed picture 0; Space brings the
        // two together.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
        QCOMPARE(dialog.SelectedPicture(), 1);
        QVERIFY(Near(shown(), Qt::green));

        // It is the current picture now: the preview is drawn from it at the next repaint.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Right);
        // Forces the painting to happen now. The strip's current row is already 2, so a preview
        // painted from that row instead of the picture last chosen would turn blue here.
        dialog.repaint();
        QVERIFY(Near(shown(), Qt::green));
        // A second Space proves that the choice moves on from picture to picture and doesn't stick
        // after the first.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
        QVERIFY(Near(shown(), Qt::blue));
    });
}

// Runs the private slots in the order they are declared, each with its data rows. The class is
// defined in a .cpp file, so its generated moc code has to be included below.
QTEST_MAIN(TestScannerDlg)
#include "tst_ScannerDlg.moc"
