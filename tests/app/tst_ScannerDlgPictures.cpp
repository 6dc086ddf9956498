// The main window's pictures as a user works with them: a click on a thumbnail shows the
// picture in the preview, the rotate buttons turn it there and in its file, import lists
// a file where it lies, export copies the current picture's file.

#include "FullDisk.h"
#include "ModalRun.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "platform/PictureControl.h"
#include "res/ResourceIds.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using platform::CListView;
using platform::CPictureControl;

namespace {

// The colour the window shows where the preview holds no picture; tests compare it exactly,
// without the tolerance used for pictures.
const QColor kBackground(128, 176, 216);
// Both sides are multiples of 16, so a JPEG of this size consists of whole blocks, which matters
// to the test that turns a picture four times.
const QSize kStill(640, 480);
const QString kFilter = QStringLiteral("图像文件(*.JPG)|*.JPG|所有文件(*.*)|*.*||");
// Largest difference allowed per colour channel, out of 255, so that JPEG loss and different
// scaling methods don't fail a comparison while a wrong grid cell does.
constexpr int kTolerance = 48;

// Gives 0 when the file can't be examined. An unchanged number shows that a file was left in
// place, which equal bytes alone can't show: a replacement with the same contents has another
// inode.
ino_t Inode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Each channel must be within the tolerance by itself, so a large error in one can't be hidden by
// a good match in the others. Alpha is not compared.
bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= kTolerance && qAbs(qGreen(a) - qGreen(b)) <= kTolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// Whether `shown` shows `expected` stretched over it, compared at the centres of a 3 × 3
// grid of cells (where a colour grid's cells are flat).
bool ShowsStretched(const QImage& shown, const QImage& expected, QString* mismatch)
{
    // Scaling the expected picture to the size shown, without keeping its proportions, lets both
    // images be read at the same coordinates.
    const QImage scaled = expected.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int row = 0; row < kGridCells; ++row) {
        for (int column = 0; column < kGridCells; ++column) {
            // The centre of cell n lies at (2n + 1) / 6 of the side. For a width of 300 the
            // columns are read at 50, 150 and 250, well away from the cell borders where scaling
            // mixes colours.
            const QPoint at((2 * column + 1) * shown.width() / (2 * kGridCells),
                            (2 * row + 1) * shown.height() / (2 * kGridCells));
            if (!Near(shown.pixel(at), scaled.pixel(at))) {
                *mismatch = QStringLiteral("at %1,%2: %3, expected %4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(QColor(shown.pixel(at)).name(), QColor(scaled.pixel(at)).name());
                return false;
            }
        }
    }
    return true;
}

// Image coordinates run downwards, so a rotation by 90 degrees is clockwise. A 640 × 480 image
// comes back as 480 × 640.
QImage TurnedRight(const QImage& image)
{
    return image.transformed(QTransform().rotate(90));
}

CListView* Strip(const CScannerDlg& dialog)
{
    return dialog.control<CListView>(res::IDC_PICTURE_LIST);
}

CPictureControl* Preview(const CScannerDlg& dialog)
{
    return dialog.control<CPictureControl>(res::IDC_PREVIEW);
}

// What the user sees of the preview control, painted as the screen shows it.
QImage Shown(const CScannerDlg& dialog)
{
    // Grabbing makes the control paint itself, so this checks the painted result and not just the
    // image it was given. The fixed format gives all comparisons the same kind of pixels.
    return Preview(dialog)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void ClickItem(const CScannerDlg& dialog, int index)
{
    CListView* strip = Strip(dialog);
    // An item view takes mouse events through its viewport, and visualItemRect() is in the
    // viewport's coordinates, so the click must be sent there and not to the list itself.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                      strip->visualItemRect(strip->item(index)).center());
}

// The first picture becomes the current one; the selection then moves to the second.
void ClickFirstThenKeyToSecond(const CScannerDlg& dialog)
{
    // These two steps make the current and the selected picture differ: the click sets both to
    // item 0, then the arrow key moves only the selection to item 1. The list needs the focus
    // first to act as it does for a user.
    ClickItem(dialog, 0);
    Strip(dialog)->setFocus();
    QTest::keyClick(Strip(dialog), Qt::Key_Right);
}

void Click(const CScannerDlg& dialog, int id)
{
    QTest::mouseClick(dialog.control(id), Qt::LeftButton);
}

// Repaints the whole window, as when it is uncovered, and lets the preview follow.
void Uncover(CScannerDlg& dialog)
{
    // repaint() paints before it returns, but updates the painting requests for child controls are
    // only queued. Processing events delivers them, so that a following check sees their result.
    dialog.repaint();
    QCoreApplication::processEvents();
}

class CPaintCounter : public QObject {
public:
    // The filter sees events sent to the watched object alone, so paints of its child controls are
    // not counted. Qt drops the filter when the counter is destroyed.
    explicit CPaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets the event go on to its receiver: counting must not stop the window
        // from painting.
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

}  // namespace

// Each test writes its fixtures, opens the window through RunModal and acts on it from the lambda
// while it is open. Where a test declares a RecordingModalSeam, message boxes and file dialogs are
// recorded and answered by it. A failed QVERIFY or QCOMPARE leaves only the lambda, so code after
// RunModal still runs.
class TestScannerDlgPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void beforeAnyClickRotatingDoesNothing();
    void clickShowsPictureDecodedAtThePreviewsSize();
    void onlyAClickChangesTheCurrentPicture();
    void turnRightReachesFileAndSurvivesRepaint();
    void fourLeftTurnsOfStillGiveItsPixelsBack();
    void failedTurnIsToldAndPreviewStaysAsTheFileIs_data();
    void failedTurnIsToldAndPreviewStaysAsTheFileIs();
    void unreadablePictureLeavesPreviewEmptyAndTurnsNothing();
    void repaintingPreviewNeverRepaintsWindow();
    void repaintShowsKeptPreviewUntilFileIsRewritten();

    void importListsFileWhereItLies();
    void importRefusesOtherEndings_data();
    void importRefusesOtherEndings();
    void importingTwiceGivesTwoThumbnails();

    void exportNeedsSelection();
    void exportCopiesCurrentPictureNotSelectedOne();
    void exportReplacesExistingFileAfterQuestion();
    void exportOntoItselfChangesNothing();
    void exportOfBmpKeepsItsBytes();
    void failedExportIsToldAndLeavesNothingAtItsTarget_data();
    void failedExportIsToldAndLeavesNothingAtItsTarget();
    void exportThroughTheRealDialogAddsEndingAndAsksBeforeReplacing();

private:
    QString Write(const QString& name, const QByteArray& bytes);

    // One folder for the whole run, shared by all tests, so files written by earlier tests are
    // still in it. A test that relies on a file being absent needs a name no other test creates.
    QTemporaryDir m_elsewhere;
    QImage m_grid = ColourGrid(kStill);
};

void TestScannerDlgPictures::init()
{
    // Qt Test calls init() before every test and every data row, so pictures left by one can't
    // show up in the next. The folder with the fixtures is not touched.
    QDir(ScannerFolder()).removeRecursively();
}

QString TestScannerDlgPictures::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_elsewhere.filePath(name);
    // An earlier data row may have left a file of this name read-only, as "locked.jpg" is, and it
    // must be writable before it can be written again. For a new file the call fails, which does
    // no harm.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // This aborts the whole run: QVERIFY would only return from a function, and it can't be used
    // in one that returns a value.
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestScannerDlgPictures::beforeAnyClickRotatingDoesNothing()
{
    const QByteArray jpeg = EncodeJpeg(m_grid);
    const QString path = Write(QStringLiteral("a.jpg"), jpeg);
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        // The picture is in the strip but nothing has been clicked, so there is no current picture
        // for the buttons to turn.
        Click(dialog, res::IDC_ROTATE_LEFT);
        Click(dialog, res::IDC_ROTATE_RIGHT);
        QCoreApplication::processEvents();

        QVERIFY(Preview(dialog)->Picture().isNull());
        // The whole window is grabbed, because what matters is what the user sees at the preview's
        // place when the preview itself has nothing to show.
        const QImage window = dialog.grab().toImage();
        QCOMPARE(window.pixelColor(Preview(dialog)->geometry().center()), kBackground);
        QCOMPARE(ReadFileBytes(path), jpeg);
    });
}

void TestScannerDlgPictures::clickShowsPictureDecodedAtThePreviewsSize()
{
    // Much larger than the preview, so that decoding at full size and decoding at a reduced size
    // give clearly different results.
    const QImage photo = ColourGrid(QSize(2400, 1800));
    const QString path = Write(QStringLiteral("photo.jpg"), EncodeJpeg(photo));
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);

        QString mismatch;
        QVERIFY2(ShowsStretched(Shown(dialog), photo, &mismatch), qPrintable(mismatch));
        // Decoded at an eighth: 300 × 225 would be less than the control, so two eighths.
        const QSize decoded = Preview(dialog)->Picture().size();
        QCOMPARE(decoded, QSize(600, 450));
        // A decoded image narrower than the control would have to be enlarged and look blurred, so
        // the reduction must stop before that.
        QVERIFY(decoded.width() >= Preview(dialog)->PixelSize().width());
    });
}

void TestScannerDlgPictures::onlyAClickChangesTheCurrentPicture()
{
    QImage blue(kStill, QImage::Format_RGB32);
    // A plain colour can't be mistaken for the grid, so each check below tells which of the two
    // pictures is shown.
    blue.fill(Qt::blue);
    const QString first = Write(QStringLiteral("grid.jpg"), EncodeJpeg(m_grid));
    const QString second = Write(QStringLiteral("blue.jpg"), EncodeJpeg(blue));
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(first);
        dialog.AddPicture(second);
        ClickFirstThenKeyToSecond(dialog);
        QCOMPARE(dialog.SelectedPicture(), 1);
        // A repaint could make the window look up its picture again; it must then take the one
        // that was clicked, not the one now selected.
        Uncover(dialog);

        QString mismatch;
        QVERIFY2(ShowsStretched(Shown(dialog), m_grid, &mismatch), qPrintable(mismatch));

        // A click on empty space clears the selection but keeps the current picture.
        QWidget* area = Strip(dialog)->viewport();
        // Three pixels in from the bottom right corner, which two thumbnails don't reach.
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier,
                          QPoint(area->width() - 3, area->height() - 3));
        // -1 stands for no selection; real indexes start at 0.
        QCOMPARE(dialog.SelectedPicture(), -1);
        Uncover(dialog);
        QVERIFY2(ShowsStretched(Shown(dialog), m_grid, &mismatch), qPrintable(mismatch));

        ClickItem(dialog, 1);
        QVERIFY2(ShowsStretched(Shown(dialog), blue, &mismatch), qPrintable(mismatch));
    });
}

void TestScannerDlgPictures::turnRightReachesFileAndSurvivesRepaint()
{
    const QString path = Write(QStringLiteral("page.jpg"), EncodeJpeg(m_grid));
    const QString other = Write(QStringLiteral("other.jpg"), EncodeJpeg(m_grid));
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        // The same file twice in the strip, another file between.
        dialog.AddPicture(path);
        dialog.AddPicture(other);
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        Click(dialog, res::IDC_ROTATE_RIGHT);

        QString mismatch;
        QVERIFY2(ShowsStretched(Shown(dialog), TurnedRight(m_grid), &mismatch), qPrintable(mismatch));
        // The file is read afresh here, so the turn is proved on disk as well as in the preview:
        // 640 × 480 has become 480 × 640.
        QCOMPARE(QImage(path).size(), kStill.transposed());
        Uncover(dialog);
        QVERIFY2(ShowsStretched(Shown(dialog), TurnedRight(m_grid), &mismatch), qPrintable(mismatch));

        // Every thumbnail of the file shows it as it now is; the other picture's stays.
        const auto thumbnail = [&](int item) {
            // Takes the icon from the strip at each call, so it shows the thumbnail as it is after
            // the turn.
            return Strip(dialog)
                ->item(item)
                ->icon()
                .pixmap(QSize(45, 37))
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // Items 0 and 2 are the same path. Only item 0 was clicked, so item 2 proves that the
        // update goes by file and not by position.
        for (const int item : {0, 2})
            QVERIFY2(ShowsStretched(thumbnail(item), TurnedRight(m_grid), &mismatch), qPrintable(mismatch));
        QVERIFY2(ShowsWholeColourGrid(thumbnail(1), &mismatch), qPrintable(mismatch));
    });
}

void TestScannerDlgPictures::fourLeftTurnsOfStillGiveItsPixelsBack()
{
    // Fine noise would change visibly if a turn decoded and compressed the picture again, which a
    // flat colour grid might survive.
    const QByteArray still = NoisyJpeg(kStill);
    const QString path = Write(QStringLiteral("still.jpg"), still);
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        for (int i = 0; i < 4; ++i)
            Click(dialog, res::IDC_ROTATE_LEFT);
        // Compared exactly, without tolerance. Turning whole JPEG blocks loses nothing, and 640 ×
        // 480 leaves no partial blocks at the edges, so four quarter turns must end at the same
        // pixels.
        QCOMPARE(QImage(path), QImage::fromData(still));
    });
}

void TestScannerDlgPictures::failedTurnIsToldAndPreviewStaysAsTheFileIs_data()
{
    // The test compares these strings to choose its obstacle, so a new row needs a matching branch
    // there.
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("file gone since it was shown") << "gone";
}

void TestScannerDlgPictures::failedTurnIsToldAndPreviewStaysAsTheFileIs()
{
    QFETCH(QString, obstacle);
    const QByteArray jpeg = EncodeJpeg(m_grid);
    const QString path = Write(QStringLiteral("locked.jpg"), jpeg);
    if (obstacle == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QDir folder(m_elsewhere.path());
    // Listed after the fixture is written, so it is the state a failed turn must leave. Hidden
    // files are included because temporary files often have names starting with a dot.
    QStringList before = folder.entryList(QDir::Files | QDir::Hidden);
    // This row deletes the file itself later on, so the expected list must not contain it.
    if (obstacle == QLatin1String("gone"))
        before.removeAll(QStringLiteral("locked.jpg"));
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        // Removed only after the click, so the picture was read and shown and just the turn meets
        // the missing file.
        if (obstacle == QLatin1String("gone"))
            QVERIFY(QFile::remove(path));
        {
            // Half the picture's size lets a write begin but not finish. The inner scope ends the
            // limit right after the click, so the checks below run without it; the other rows set
            // no limit at all.
            const CScopedFullDisk disk(obstacle == QLatin1String("full disk") ? jpeg.size() / 2
                                                                              : RLIM_INFINITY);
            Click(dialog, res::IDC_ROTATE_RIGHT);
        }

        // Exactly one box: the user is told, and told once.
        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes()[0].request;
        QCOMPARE(box.text, QStringLiteral("无法旋转这张图片。"));
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
        QCOMPARE(box.owner.data(), &dialog);
        // Never shown turned: not before the next repaint, not after it.
        QString mismatch;
        QVERIFY2(ShowsStretched(Shown(dialog), m_grid, &mismatch), qPrintable(mismatch));
        Uncover(dialog);
        // With the file gone a repaint may find nothing to show, so the preview is checked again
        // only where the file still exists.
        if (obstacle != QLatin1String("gone")) {
            QVERIFY2(ShowsStretched(Shown(dialog), m_grid, &mismatch), qPrintable(mismatch));
            QCOMPARE(ReadFileBytes(path), jpeg);
        }
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), before);  // no temporary file left
    });
}

void TestScannerDlgPictures::unreadablePictureLeavesPreviewEmptyAndTurnsNothing()
{
    const QString good = Write(QStringLiteral("good.jpg"), EncodeJpeg(m_grid));
    // Cutting the data leaves a file that begins like a JPEG but ends early, a harder case than
    // one with no picture data at all.
    const QByteArray cut = NoisyJpeg(kStill).left(5000);
    const QString bad = Write(QStringLiteral("cut.jpg"), cut);
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(good);
        dialog.AddPicture(bad);
        // The good picture is shown first, so that an empty preview afterwards proves that it was
        // cleared and not just never filled.
        ClickItem(dialog, 0);
        ClickItem(dialog, 1);
        Click(dialog, res::IDC_ROTATE_RIGHT);
        Uncover(dialog);

        QVERIFY(Preview(dialog)->Picture().isNull());
        QCOMPARE(dialog.grab().toImage().pixelColor(Preview(dialog)->geometry().center()), kBackground);
        // The bytes are unchanged, so the turn neither rewrote the damaged file nor went on
        // working with half a picture.
        QCOMPARE(ReadFileBytes(bad), cut);
    });
}

void TestScannerDlgPictures::repaintingPreviewNeverRepaintsWindow()
{
    const QString path = Write(QStringLiteral("page.jpg"), EncodeJpeg(m_grid));
    const QString bad = Write(QStringLiteral("bad.jpg"), "not a picture");
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        dialog.AddPicture(bad);
        // Paint events come only once the window is on screen; without this wait the counts below
        // could be zero for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickItem(dialog, 0);
        QTest::qWait(50);  // the window's first paints are over
        // Installed only now, so that the paints of opening the window and of the first click
        // don't count.
        const CPaintCounter windowPaints(&dialog);

        // Three ways to paint the preview: at once, queued, and through a new picture. The wait
        // afterwards gives queued paints time to arrive, so that a count of zero means something.
        Preview(dialog)->repaint();
        Preview(dialog)->update();
        Preview(dialog)->SetPicture(TurnedRight(Preview(dialog)->Picture()));
        QTest::qWait(50);
        QCOMPARE(windowPaints.count, 0);

        // Showing the picture from the window's own paint sets off no further window paint,
        // whether the picture can be read or not.
        for (int item : {0, 1}) {
            ClickItem(dialog, item);
            QCoreApplication::processEvents();
            // Read after the click's own events are handled, so the difference covers just the
            // update requested next.
            const int before = windowPaints.count;
            dialog.update();
            QTest::qWait(100);
            // One paint is the one asked for, and one more is tolerated. If each paint set off
            // another, the number would go far beyond 2 in these 100 ms.
            QVERIFY2(windowPaints.count - before <= 2,
                     qPrintable(QString::number(windowPaints.count - before)));
        }
        // Nor does a button that repaints itself read the picture again: the preview
        // keeps the image it has.
        ClickItem(dialog, 0);
        QCoreApplication::processEvents();
        // The key changes whenever the image is replaced or altered, even by one with equal
        // pixels, so it reveals a second decoding that a comparison of pixels would miss.
        const qint64 shownKey = Preview(dialog)->Picture().cacheKey();
        for (int id : {res::IDC_IMPORT, res::IDC_EXPORT}) {
            // repaint() is synchronous, so the key can be compared straight away without
            // processing events.
            dialog.control(id)->repaint();
            QCOMPARE(Preview(dialog)->Picture().cacheKey(), shownKey);
        }
    });
}

void TestScannerDlgPictures::repaintShowsKeptPreviewUntilFileIsRewritten()
{
    QImage red(kStill, QImage::Format_RGB32), blue(kStill, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    // A BMP, because its size depends on the dimensions and not on the colours: the red and the
    // blue file have the same number of bytes.
    const QString path = Write(QStringLiteral("page.bmp"), EncodeBmp(red));
    // Keeps the file's times from before it is shown, to be put back after the rewrite.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        const qint64 decoded = Preview(dialog)->Picture().cacheKey();
        Uncover(dialog);
        Uncover(dialog);
        // Two repaints with an untouched file must use the image already decoded.
        QCOMPARE(Preview(dialog)->Picture().cacheKey(), decoded);

        // Another program writes the same number of bytes and puts the time back.
        QVERIFY(WriteFile(path, EncodeBmp(blue)));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        // Size and modification time are now as before. utimensat() can't set the status change
        // time, which the system moves on by itself, so a check on size and modification time
        // alone would keep showing red.
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        Uncover(dialog);
        QString mismatch;
        QVERIFY2(ShowsStretched(Shown(dialog), blue, &mismatch), qPrintable(mismatch));
    });
}

void TestScannerDlgPictures::importListsFileWhereItLies()
{
    // The ending in capitals must be accepted too; importRefusesOtherEndings has the mixed form
    // that is not.
    const QString path = Write(QStringLiteral("page1.JPG"), EncodeJpeg(m_grid));
    RecordingModalSeam user;
    // The seam returns this path in place of a dialog the user would have to answer.
    user.answerFileDialogs({path});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        Click(dialog, res::IDC_IMPORT);

        QCOMPARE(user.fileDialogs().size(), 1);
        const platform::FileDialogRequest request = user.fileDialogs().constFirst();
        QCOMPARE(request.mode, platform::FileDialogMode::OpenMany);
        QCOMPARE(request.filter, kFilter);
        QCOMPARE(request.initialFolder, CaptureFolderWithoutSlash());
        QCOMPARE(request.owner.data(), &dialog);
        // Importing leaves the process in the capture folder, so relative paths resolve there from
        // now on.
        QCOMPARE(QDir::currentPath(), CaptureFolderWithoutSlash());

        QCOMPARE(dialog.Pictures().Count(), 1);
        // The list holds the chosen path itself, and the capture folder is checked to be empty
        // below: the picture was not copied.
        QCOMPARE(dialog.Pictures().At(0), path);
        QString mismatch;
        QVERIFY2(
            ShowsWholeColourGrid(Strip(dialog)->item(0)->icon().pixmap(QSize(45, 37)).toImage(), &mismatch),
            qPrintable(mismatch));
        QVERIFY(QDir(CaptureFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(user.boxes().isEmpty());

        // The imported picture's own file is the one a turn rewrites.
        ClickItem(dialog, 0);
        Click(dialog, res::IDC_ROTATE_RIGHT);
        QCOMPARE(QImage(path).size(), kStill.transposed());
        QVERIFY(QDir(CaptureFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    });
}

void TestScannerDlgPictures::importRefusesOtherEndings_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".jpeg") << "page.jpeg";
    QTest::newRow(".Jpg") << "page.Jpg";
    QTest::newRow(".png") << "page.png";
    QTest::newRow("no ending") << "page";
}

void TestScannerDlgPictures::importRefusesOtherEndings()
{
    QFETCH(QString, name);
    // Every row holds a valid JPEG, so a refusal can only come from the name.
    const QString path = Write(name, EncodeJpeg(m_grid));
    RecordingModalSeam user;
    user.answerFileDialogs({path});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        Click(dialog, res::IDC_IMPORT);

        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.text, QStringLiteral("请选择图片文件"));
        QCOMPARE(box.caption, QStringLiteral("温馨提示"));
        QCOMPARE(box.buttons, platform::MessageBoxButtons::Ok);
        QCOMPARE(box.icon, platform::MessageBoxIcon::None);
        QCOMPARE(box.owner.data(), &dialog);
        QCOMPARE(dialog.Pictures().Count(), 0);
        // The picture list and the strip are separate counts and must agree that nothing was
        // added.
        QCOMPARE(Strip(dialog)->count(), 0);
    });
}

void TestScannerDlgPictures::importingTwiceGivesTwoThumbnails()
{
    const QString path = Write(QStringLiteral("scan.bmp"), EncodeBmp(m_grid));
    RecordingModalSeam user;
    // One answer for each of the first two clicks; the third finds none left.
    user.answerFileDialogs({path, path});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        Click(dialog, res::IDC_IMPORT);
        Click(dialog, res::IDC_IMPORT);
        Click(dialog, res::IDC_IMPORT);  // cancelled: nothing

        // The same path is not merged into one entry: two imports give two pictures and two
        // thumbnails.
        QCOMPARE(dialog.Pictures().Count(), 2);
        QCOMPARE(Strip(dialog)->count(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY(!Strip(dialog)->item(i)->icon().isNull());
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgPictures::exportNeedsSelection()
{
    const QString path = Write(QStringLiteral("page.jpg"), EncodeJpeg(m_grid));
    RecordingModalSeam user;
    // An answer is ready although no dialog is expected: if one opened, the copy would be written
    // and the second check would fail as well.
    user.answerFileDialogs({m_elsewhere.filePath(QStringLiteral("copy.jpg"))});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        Click(dialog, res::IDC_EXPORT);
        QVERIFY(user.fileDialogs().isEmpty());
        QVERIFY(!QFile::exists(m_elsewhere.filePath(QStringLiteral("copy.jpg"))));
    });
}

void TestScannerDlgPictures::exportCopiesCurrentPictureNotSelectedOne()
{
    const QByteArray current = EncodeJpeg(m_grid);
    const QString first = Write(QStringLiteral("first.jpg"), current);
    // Its contents differ from the first picture's, so the bytes of the copy tell which of the two
    // was exported.
    const QString second = Write(QStringLiteral("second.jpg"), NoisyJpeg(kStill));
    const QString target = m_elsewhere.filePath(QStringLiteral("copy"));
    RecordingModalSeam user;
    user.answerFileDialogs({target + QStringLiteral(".jpg")});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(first);
        dialog.AddPicture(second);
        ClickFirstThenKeyToSecond(dialog);
        QCOMPARE(dialog.SelectedPicture(), 1);
        Click(dialog, res::IDC_EXPORT);

        QCOMPARE(user.fileDialogs().size(), 1);
        const platform::FileDialogRequest request = user.fileDialogs().constFirst();
        QCOMPARE(request.mode, platform::FileDialogMode::Save);
        QCOMPARE(request.filter, kFilter);
        // A name typed without an ending gets ".jpg" from the dialog.
        QCOMPARE(request.defaultExtension, QStringLiteral("jpg"));
        // The dialog starts from the current picture's full path, even though the other one is
        // selected.
        QCOMPARE(request.initialFile, first);
        QVERIFY(request.overwritePrompt);
        QCOMPARE(ReadFileBytes(target + QStringLiteral(".jpg")), current);
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgPictures::exportReplacesExistingFileAfterQuestion()
{
    const QByteArray bytes = EncodeJpeg(m_grid);
    const QString path = Write(QStringLiteral("page.jpg"), bytes);
    // Different contents from the exported picture, so the comparison below fails if the file is
    // left alone or only partly overwritten.
    const QString existing = Write(QStringLiteral("existing.jpg"), NoisyJpeg(QSize(800, 600)));
    RecordingModalSeam user;
    user.answerFileDialogs({existing});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        Click(dialog, res::IDC_EXPORT);
        // The question itself belongs to the dialog, which the seam replaces, so the test checks
        // that it was requested.
        QVERIFY(user.fileDialogs().constFirst().overwritePrompt);
        QCOMPARE(ReadFileBytes(existing), bytes);
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgPictures::exportOntoItselfChangesNothing()
{
    const QByteArray bytes = EncodeJpeg(m_grid);
    const QString path = Write(QStringLiteral("page.jpg"), bytes);
    const ino_t inode = Inode(path);
    RecordingModalSeam user;
    // The second answer names the same file with "/./" in its path. Comparing the two paths as
    // text would take it for another file.
    user.answerFileDialogs({path, m_elsewhere.path() + QStringLiteral("/./page.jpg")});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        Click(dialog, res::IDC_EXPORT);
        Click(dialog, res::IDC_EXPORT);
        QCOMPARE(user.fileDialogs().size(), 2);
        // The inode shows that the picture wasn't swapped for a copy of itself, and the bytes show
        // that it wasn't emptied by being opened for writing while it was also the source.
        QCOMPARE(Inode(path), inode);
        QCOMPARE(ReadFileBytes(path), bytes);
    });
}

void TestScannerDlgPictures::exportOfBmpKeepsItsBytes()
{
    const QByteArray bmp = EncodeBmp(m_grid);
    const QString path = Write(QStringLiteral("scan.bmp"), bmp);
    // The target ends in .jpg while the source is a BMP: export copies bytes and does not convert
    // to match the name.
    const QString target = m_elsewhere.filePath(QStringLiteral("scan as.jpg"));
    RecordingModalSeam user;
    user.answerFileDialogs({target});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        Click(dialog, res::IDC_EXPORT);
        QCOMPARE(ReadFileBytes(target), bmp);
    });
}

void TestScannerDlgPictures::failedExportIsToldAndLeavesNothingAtItsTarget_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("targetExists");
    // Three obstacles, each with and without a file at the target, plus the row below make seven
    // rows. The obstacle strings are matched in the test.
    for (const bool exists : {false, true}) {
        const char* over = exists ? "over a file" : "new file";
        QTest::addRow("folder that can't be written, %s", over) << "read-only folder" << exists;
        QTest::addRow("full disk, %s", over) << "full disk" << exists;
        QTest::addRow("source gone, %s", over) << "source gone" << exists;
    }
    // Only without a target file, since a file can't exist in a folder that is gone.
    QTest::newRow("folder gone") << "folder gone" << false;
}

void TestScannerDlgPictures::failedExportIsToldAndLeavesNothingAtItsTarget()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, targetExists);
    const QByteArray bytes = NoisyJpeg(kStill);
    const QString path = Write(QStringLiteral("page.jpg"), bytes);
    // A folder of its own, because its permissions are changed and it may be deleted; the shared
    // fixture folder must stay usable.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("copy.jpg"));
    const QByteArray before("what was there");
    if (targetExists)
        QVERIFY(WriteFile(target, before));
    const QFileDevice::Permissions writable = QFile::permissions(folder.path());
    // Without the write permission the folder can still be entered and listed, but no file can be
    // created or renamed in it.
    if (obstacle == QLatin1String("read-only folder"))
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Runs on every way out, including a failed check or the skip below. Declared after the
    // folder, it is destroyed first, so the folder is writable again when QTemporaryDir removes
    // it.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder.path(), writable); });
    // Permission bits don't stop root from writing, so the export would succeed and the row would
    // test nothing.
    if (QFileInfo(folder.path()).isWritable() && obstacle == QLatin1String("read-only folder"))
        QSKIP("the folder's permissions don't hold for this user (root)");
    RecordingModalSeam user;
    user.answerFileDialogs({target});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(path);
        ClickItem(dialog, 0);
        // The obstacle comes after the click on the thumbnail, so there is a current picture and
        // the export gets as far as the copying.
        if (obstacle == QLatin1String("source gone"))
            QVERIFY(QFile::remove(path));
        if (obstacle == QLatin1String("folder gone"))
            QVERIFY(QDir(folder.path()).removeRecursively());
        {
            // Half the source's size makes the copy fail midway, the case where a partial file
            // could be left behind. The limit ends with this scope.
            const CScopedFullDisk disk(obstacle == QLatin1String("full disk") ? bytes.size() / 2
                                                                              : RLIM_INFINITY);
            Click(dialog, res::IDC_EXPORT);
        }

        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes()[0].request;
        QCOMPARE(box.text, QStringLiteral("无法保存文件：") + target);
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, platform::MessageBoxIcon::Stop);
        QCOMPARE(box.buttons, platform::MessageBoxButtons::Ok);
        QCOMPARE(box.owner.data(), &dialog);
    });
    // Restored here already, ahead of the guard, so that the folder is back to normal when its
    // contents are inspected.
    QFile::setPermissions(folder.path(), writable);
    // Hidden and system entries are listed too, so a leftover temporary file shows up. A folder
    // that no longer exists gives an empty list, which is what its row expects.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(left, targetExists ? QStringList{QStringLiteral("copy.jpg")} : QStringList{});
    if (targetExists)
        QCOMPARE(ReadFileBytes(target), before);
}

void TestScannerDlgPictures::exportThroughTheRealDialogAddsEndingAndAsksBeforeReplacing()
{
    const QByteArray first = EncodeJpeg(m_grid);
    const QByteArray second = EncodeBmp(m_grid);
    const QStringList paths{Write(QStringLiteral("first.jpg"), first),
                            Write(QStringLiteral("second.bmp"), second)};
    // The name is typed without an ending, and no other test writes it with .jpg, so the first
    // round finds nothing to replace and the second finds the first round's copy.
    const QString typed = m_elsewhere.filePath(QStringLiteral("副本"));
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : paths)
            dialog.AddPicture(path);
        bool asked = false;
        for (int i = 0; i < 2; ++i) {
            ClickItem(dialog, i);
            // Must be set up before the click on Export, which doesn't return until the dialog has
            // closed.
            WhenModalOpens<QFileDialog>([&](QFileDialog* files) {
                ChooseFileName(files, typed);
                // Likewise set up before accept(), which waits for the answer if the file exists.
                // In the first round no question comes and this handler isn't called.
                WhenModalOpens<QMessageBox>(
                    [&](QMessageBox* question) {
                        asked = true;
                        question->button(QMessageBox::Yes)->click();
                    },
                    files);
                // QFileDialog makes accept() protected, but it is public in QDialog. The function
                // is virtual, so the call through the base still runs the file dialog's own
                // version, with its ending and its question.
                static_cast<QDialog*>(files)->accept();  // as its own Save button does
            });
            Click(dialog, res::IDC_EXPORT);
            // False after the first round, when "副本.jpg" was new, and true after the second, when
            // it existed.
            QCOMPARE(asked, i == 1);
            // The second round leaves the BMP's bytes under the .jpg name, so the answer Yes
            // really replaced the first copy.
            QCOMPARE(ReadFileBytes(typed + QStringLiteral(".jpg")), i == 0 ? first : second);
        }
    });
}

// Starts a GUI application and runs the private slots. The class has Q_OBJECT inside a source
// file, so the generated moc file has to be included after it.
QTEST_MAIN(TestScannerDlgPictures)
#include "tst_ScannerDlgPictures.moc"
