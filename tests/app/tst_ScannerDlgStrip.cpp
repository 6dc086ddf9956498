// The strip as the document being made, on the real main window: many files imported (from
// the dialog and dropped from a file manager), deleted to the real trash of this test's own
// HOME and brought back byte for byte, moved by keys, menu and drag, kept across a kill -9
// of a real child program, and the commands run on a selection.

#include "LanguageAnswer.h"
#include "MenuChoice.h"
#include "ModalRun.h"
#include "PageScene.h"
#include "PdfTestPages.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "library/StripState.h"
#include "library/Thumbnail.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "platform/PictureControl.h"
#include "platform/ProgressBar.h"
#include "res/ResourceIds.h"

#include <QDrag>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using platform::CListView;

namespace {

// Caption of the box shown when files of the wrong kind are refused; kError heads the boxes about
// files that couldn't be deleted, brought back or turned.
const QString kNotice = QStringLiteral("温馨提示");
const QString kError = QStringLiteral("错误");
const QString kNotAPicture = QStringLiteral("请选择图片文件");
// main() looks for this as the first argument. With it the same executable runs as the kill -9
// test's child program and doesn't start the tests.
const char kChildArgument[] = "--strip-child";
// The child prints this once its import and its move are done; the parent reads the child's output
// until it turns up.
const QByteArray kChildReady = "ready";
// Serves three waits in the kill -9 test: for the child's start, for its ready word and for its
// end after the kill.
constexpr int kChildStartMs = 60000;
// The real recognition program, four pages on a loaded machine.
constexpr std::chrono::milliseconds kPdfLimit(120000);

// Calls `seen` with every event `watched` (the application: every object's) gets, before
// the object itself does, for as long as it lives.
class CEventWatch : public QObject {
public:
    // Must be made before the event it is to see. On qApp the filter runs ahead of the receiver's
    // own handling, and Qt drops it when this object is destroyed, so a local watch ends with its
    // scope.
    CEventWatch(QObject* watched, std::function<void(QObject*, QEvent*)> seen) : m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        m_seen(watched, event);
        // False lets the event go on to its receiver; true would swallow it, and the watched
        // window would never get its expose.
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_seen;
};

CListView* Strip(const CScannerDlg& dialog)
{
    return dialog.control<CListView>(res::IDC_PICTURE_LIST);
}

void ClickItem(const CScannerDlg& dialog, int index, Qt::KeyboardModifiers modifiers = {})
{
    CListView* strip = Strip(dialog);
    // visualItemRect() answers in the viewport's coordinates, so the click goes to the viewport
    // and not to the strip itself. The index must be one the strip has. With ControlModifier the
    // clicked item joins the selection that is there; without it the item becomes the whole
    // selection.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, modifiers,
                      strip->visualItemRect(strip->item(index)).center());
}

// A key as the user types it into the window, with the strip focused.
void StripKey(CScannerDlg& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // The key goes to the window, and Qt passes it to whichever widget has the focus, so the strip
    // must have it first.
    Strip(dialog)->setFocus();
    QTest::keyClick(dialog.windowHandle(), key, modifiers);
}

// Chooses the item `downs` places below the first of the menu that F10 and `rights` times
// Right open, with the keys alone, and lets the posted command run.
void ChooseWithKeys(CScannerDlg& dialog, int rights, int downs)
{
    // The whole key sequence is laid out beforehand. For rights = 1 and downs = 6 it is Right, six
    // times Down, then Return: eight keys.
    QList<Qt::Key> keys(rights, Qt::Key_Right);
    keys += QList<Qt::Key>(downs, Qt::Key_Down);
    keys << Qt::Key_Return;
    // The keys are fed by a timer, one each tick, because each must wait for the menu the key
    // before it opened. It also keeps feeding them if the F10 press below doesn't return until the
    // menus close.
    qsizetype pressed = 0;
    // A QPointer becomes null when its menu is deleted, so a new menu at the same address isn't
    // mistaken for the old one.
    QPointer<QMenu> last;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A tick does nothing until a menu is open, visible and has an active item: a Down pressed
        // earlier would count from the wrong place. It also does nothing once the keys are used
        // up.
        if (!popup || !popup->isVisible() || !popup->activeAction() || pressed >= keys.size())
            return;
        // A menu the last Right closed is not pressed in again.
        if (popup == last && pressed > 0 && keys[pressed - 1] == Qt::Key_Right)
            return;
        // Both the menu and the count are brought up to date before the key is handled, so a tick
        // that comes while the key is still being handled goes on with the next key and doesn't
        // repeat this one.
        last = popup;
        QTest::keyClick(popup, keys[pressed++]);
    });
    // Started before F10 is pressed, so the timer is already running when the menu opens.
    poll.start(10);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_F10);
    // Waiting for the count alone would return with the last menu possibly still open; both must
    // hold before the posted command is given its turn. The timer and what its lambda refers to
    // live in this function, so it can't return earlier.
    WaitUntil([&] { return pressed == keys.size() && !QApplication::activePopupWidget(); },
              QStringLiteral("the keys in the menus"));
    QCoreApplication::processEvents();
}

// 新建文档 (文件, fourth item) and 撤销删除 (图像, sixth item: the separator is passed over).
void NewDocumentByKeys(CScannerDlg& dialog)
{
    // No Right, since F10 opens the file menu itself; three Downs from its first item reach the
    // fourth, and Return chooses it.
    ChooseWithKeys(dialog, 0, 3);
}

void UndoDeleteByKeys(CScannerDlg& dialog)
{
    // One Right goes from the menu F10 opens to the one beside it; six Downs and Return follow.
    ChooseWithKeys(dialog, 1, 6);
}

// Chooses `text` in the menu of `button` and lets the posted command run.
void ChooseMenuItem(CScannerDlg& dialog, int button, const QString& text)
{
    // The two-argument overload finds and chooses the item by its text. The command it posts runs
    // in processEvents(), so callers can check its result on their next line.
    QVERIFY2(ChooseMenuItem(dialog.control(button), text), qPrintable(text));
    QCoreApplication::processEvents();
}

QStringList Names(const QStringList& paths)
{
    // Only the file names are kept, which lets the tests write the expected order briefly. Where
    // the folder matters, they compare Pictures().Paths() instead.
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

QStringList StripNames(const CScannerDlg& dialog)
{
    return Names(dialog.Pictures().Paths());
}

QString TrashFiles()
{
    // This is where the desktop trash keeps its files as long as XDG_DATA_HOME isn't set, which
    // initTestCase() sees to.
    return QDir::homePath() + QStringLiteral("/.local/share/Trash/files");
}

QStringList InTrash()
{
    // Sorted by name, so the answer doesn't depend on the order of deletion. A trash folder that
    // doesn't exist yet gives an empty list, the same as an empty trash.
    return QDir(TrashFiles()).entryList(QDir::Files, QDir::Name);
}

// Files dragged from a file manager and dropped on `target`, as the window system delivers
// them.
void DropFiles(QWidget* target, QPoint at, const QStringList& paths)
{
    // Lives on the stack: the events only point to it, and sendEvent() returns after each has been
    // handled.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The enter event must come first. QApplication offers it to the target and then to its
    // parents, and the widget that accepts it is the one that gets the move and the drop. So a
    // drop sent to a child can be taken by the window around it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

// Drags the selection with the mouse from item `from` to `to` (in the strip's viewport) and
// drops it there; answers the insertion mark shown just before the drop. The mouse starts
// the drag on the strip; the drag's travel and drop are what the window system then
// delivers to the strip (the offscreen platform runs no drag of its own).
int DragItem(CListView* strip, int from, QPoint to)
{
    // Answers -2 when the strip started no drag or one with other data than its selection, and -3
    // when it refused the move. Otherwise it answers DropMark(), the place the items would go in:
    // 0 before the first, the item count after the last. The caller selects the items beforehand,
    // `from` among them, since pressing an item outside the selection would change it.
    const QPoint start = strip->visualItemRect(strip->item(from)).center();
    QTest::mousePress(strip->viewport(), Qt::LeftButton, {}, start);
    // The first move stays near the press; the second goes 40 pixels away, past Qt's default start
    // distance of 10, so it counts as a drag and not as an unsteady click.
    QTest::mouseMove(strip->viewport(), start + QPoint(4, 0));
    QTest::mouseMove(strip->viewport(), start + QPoint(40, 0));
    // The drag it started (not yet thrown away), with what it carries.
    const QList<QDrag*> drags = strip->findChildren<QDrag*>();
    // A QDrag is a child of its source and is deleted later, so one from an earlier drag may still
    // be in the list; the last one is the newest.
    const QDrag* drag = drags.isEmpty() ? nullptr : drags.last();
    // The same data built anew from the selection. The drag owns its own copy and may be gone
    // before the events below are sent, so they carry this one, which lives to the end of the
    // function.
    const std::unique_ptr<QMimeData> data(
        strip->model()->mimeData(strip->selectionModel()->selectedIndexes()));
    // Compares the formats and the bytes of the first one, so the events below carry just what the
    // strip's own drag would have carried.
    const bool same =
        drag && drag->mimeData() && drag->mimeData()->formats() == data->formats() &&
        drag->mimeData()->data(drag->mimeData()->formats().value(0)) == data->data(data->formats().value(0));
    // The drag takes the button's release; here it goes where it was pressed.
    QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, start);
    if (!same)
        return -2;
    QDragEnterEvent enter(start, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(strip->viewport(), &enter);
    QDragMoveEvent move(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(strip->viewport(), &move);
    if (!move.isAccepted())
        return -3;
    // Read between the move and the drop, because the drop takes the mark away: DropMark() is -1
    // afterwards.
    const int mark = strip->DropMark();
    QDropEvent drop(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(strip->viewport(), &drop);
    return mark;
}

// The child program of the kill -9 test: imports the files it is given, makes the last the
// current picture and moves it one place forward, says so, and runs on until killed.
int RunStripChild(const QStringList& files)
{
    RecordingModalSeam user;
    // One answer holding every file, for the single file dialog that the click on the import
    // button opens.
    user.answerFileDialogsWithFiles({files});
    CScannerDlg dialog;
    // Queued now and run once DoModal() below has started its event loop, when the window is there
    // to be clicked.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(dialog.control(res::IDC_IMPORT), Qt::LeftButton);
        // Needs at least one file. With three, item 2 becomes current, and Alt+Left takes it to
        // place 1: a, b, c becomes a, c, b.
        ClickItem(dialog, int(files.size()) - 1);
        StripKey(dialog, Qt::Key_Left, Qt::AltModifier);
        std::printf("%s\n", kChildReady.constData());
        // Output to a pipe is buffered. Without the flush the word would stay in this process and
        // the parent would wait for it in vain.
        std::fflush(stdout);
    });
    dialog.DoModal();
    return 0;
}

}  // namespace

// Each test makes its own CScannerDlg and does its work in a lambda that RunModal() runs while the
// window is open, so one window passes nothing to the next but files on disk. A failed QVERIFY or
// QCOMPARE returns from that lambda only; checks written after RunModal() still run, and some are
// there because they need the window ended.
class TestScannerDlgStrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void importTakesEveryChosenFileInTheDialogsOrder();
    void importThroughTheRealDialogTakesSeveralFilesInTheirOrder();
    void filesDroppedOnTheStripOrTheWindowAreImported();
    void deleteTrashesTheSelectionAndUndoBringsItBackByteForByte();
    void undoNamesAFileWhosePlaceIsTaken();
    void fileThatCannotBeTrashedIsToldAndStays();
    void movesByKeysMenuAndDragAndThePdfTakesTheStripsOrder();
    void stripIsKeptAcrossAKillOfTheProgram();
    void stripEndedByEscIsKeptToItsLastChange();
    void keptStripShowsItsWindowBeforeItsThumbnails();
    void goneOrCorruptStateNeverBlocksTheStart_data();
    void goneOrCorruptStateNeverBlocksTheStart();
    void newDocumentIsTakenBackWholeAlsoAfterARestart();
    void undoAfterNewDocumentNeverMixesTheTwoDocuments();
    void deletingTheLastPictureWhileCurrentMakesTheOneBeforeCurrent();
    void moveLaterKeepsTwoAdjacentPicturesTogetherAndSelected();
    void selectedDuplicateIsKeptAcrossARestart();
    void turnsActOnEverySelectedPictureAndNameTheFailures();
    void straightenActsOnEverySelectedPicture();

private:
    QString Write(const QString& name, const QByteArray& bytes);
    // Pictures named a.jpg, b.jpg, … each of its own bytes.
    QStringList WritePictures(int count);

    // Holds the pictures and the PDF, apart from the program's own folder. Its path stays the same
    // through all the tests, while init() empties it before each one.
    QTemporaryDir m_elsewhere;
};

void TestScannerDlgStrip::initTestCase()
{
    // The trash is the one under this test's own HOME.
    qunsetenv("XDG_DATA_HOME");
}

void TestScannerDlgStrip::init()
{
    // Runs before every test and every data row. The tests compare whole strips and whole trash
    // listings, so anything an earlier one left would show up in them.
    QDir(ScannerFolder()).removeRecursively();
    // Goes further up than the trash itself, because one test puts a plain file where the Trash
    // folder belongs; that has to go too.
    QDir(QDir::homePath() + QStringLiteral("/.local")).removeRecursively();
    QDir(m_elsewhere.path()).removeRecursively();
    // removeRecursively() takes the folder itself along with its contents, so it is made again
    // under the same path.
    QVERIFY(QDir().mkpath(m_elsewhere.path()));
}

QString TestScannerDlgStrip::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_elsewhere.filePath(name);
    // A fixture that can't be written ends the whole program, so no test goes on with a path that
    // has no file behind it.
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QStringList TestScannerDlgStrip::WritePictures(int count)
{
    QStringList paths;
    // The widths are 60, 64, 68, 72 and so on, all 48 high. The sizes make each file's bytes and
    // thumbnail different, so a test can tell which picture ended up where. The letters allow for
    // 26 pictures; the tests use up to 12.
    for (int i = 0; i < count; ++i)
        paths << Write(QString(QChar(u'a' + i)) + QStringLiteral(".jpg"),
                       EncodeJpeg(ColourGrid(QSize(60 + 4 * i, 48))));
    return paths;
}

void TestScannerDlgStrip::importTakesEveryChosenFileInTheDialogsOrder()
{
    const QString c = Write(QStringLiteral("c.jpg"), EncodeJpeg(ColourGrid(QSize(64, 48))));
    const QString a = Write(QStringLiteral("a.JPG"), EncodeJpeg(ColourGrid(QSize(64, 48))));
    const QString png = Write(QStringLiteral("notes.png"), "png");
    const QString b = Write(QStringLiteral("b.bmp"), EncodeBmp(ColourGrid(QSize(64, 48))));
    const QString broken = Write(QStringLiteral("broken.jpg"), "no picture at all");
    const QString jpeg = Write(QStringLiteral("d.jpeg"), "jpeg");
    RecordingModalSeam user;
    // Two answers for two dialogs: the button's import gets all six files, the menu's import
    // further down gets the PNG alone.
    user.answerFileDialogsWithFiles({{c, a, png, b, broken, jpeg}, {png}});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QTest::mouseClick(dialog.control(res::IDC_IMPORT), Qt::LeftButton);
        // The name's ending decides and not the contents: a.JPG is taken whatever its case and
        // broken.jpg though it holds no picture, while .png and .jpeg are refused. The rest stay
        // in the order chosen, c before a.
        QCOMPARE(dialog.Pictures().Paths(), (QStringList{c, a, b, broken}));
        QCOMPARE(user.fileDialogs().constFirst().mode, platform::FileDialogMode::OpenMany);
        // Two files were refused, but the user is told once for the whole import.
        QCOMPARE(user.boxes().size(), 1);
        QCOMPARE(user.boxes().constFirst().request.text, kNotAPicture);
        QCOMPARE(user.boxes().constFirst().request.caption, kNotice);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!Strip(dialog)->item(i)->icon().isNull());
        // Listed all the same, without a thumbnail.
        QVERIFY(Strip(dialog)->item(3)->icon().isNull());

        // Only the PNG this time: nothing joins the strip, and the second box appears.
        ChooseMenuItem(dialog, res::IDC_FILE_MENU, QStringLiteral("导入文件"));
        QCOMPARE(dialog.Pictures().Count(), 4);
        QCOMPARE(user.boxes().size(), 2);
    });
}

void TestScannerDlgStrip::importThroughTheRealDialogTakesSeveralFilesInTheirOrder()
{
    const QStringList pictures = WritePictures(3);
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        bool several = false;
        // Set up before the click, since the click returns only when the file dialog has closed.
        // What the dialog looked like is noted in `several` and checked afterwards.
        WhenModalOpens<QFileDialog>([&](QFileDialog* files) {
            several = files->fileMode() == QFileDialog::ExistingFiles;
            files->setDirectory(m_elsewhere.path());
            // Several quoted names in the name field are how a QFileDialog takes several files.
            // They are typed out of alphabetical order, so a sorted result would fail.
            ChooseFileName(files, QStringLiteral("\"c.jpg\" \"a.jpg\" \"b.jpg\""));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(files)->accept();  // as its own Open button does
        });
        QTest::mouseClick(dialog.control(res::IDC_IMPORT), Qt::LeftButton);
        QVERIFY(several);
        QCOMPARE(StripNames(dialog), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));
    });
}

void TestScannerDlgStrip::filesDroppedOnTheStripOrTheWindowAreImported()
{
    const QStringList pictures = WritePictures(3);
    const QString text = Write(QStringLiteral("notes.txt"), "text");
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(pictures[0]);
        // Dropped as c, notes.txt, b on a strip that holds a: the pictures are added after a in
        // the order dropped, and the text file costs one box.
        DropFiles(Strip(dialog)->viewport(), QPoint(5, 5), {pictures[2], text, pictures[1]});
        QCOMPARE(dialog.Pictures().Paths(), (QStringList{pictures[0], pictures[2], pictures[1]}));
        QCOMPARE(user.boxes().size(), 1);
        QCOMPARE(user.boxes().constFirst().request.text, kNotAPicture);

        // Anywhere on the window: over the preview, which takes no drops itself.
        QWidget* preview = dialog.control(res::IDC_PREVIEW);
        QVERIFY(!preview->acceptDrops());
        DropFiles(&dialog, preview->geometry().center(), {pictures[0]});
        // The first picture is in the strip already and is added again: the strip may hold the
        // same file twice.
        QCOMPARE(dialog.Pictures().Count(), 4);
        QCOMPARE(dialog.Pictures().At(3), pictures[0]);
        QCOMPARE(user.boxes().size(), 1);
        // Onto the recognized-text box: imported, not pasted as text.
        auto* text = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
        DropFiles(text->viewport(), QPoint(5, 5), {pictures[1]});
        QCOMPARE(dialog.Pictures().Count(), 5);
        QVERIFY(text->toPlainText().isEmpty());
    });
}

void TestScannerDlgStrip::deleteTrashesTheSelectionAndUndoBringsItBackByteForByte()
{
    const QStringList pictures = WritePictures(4);
    // Read before anything is deleted, to compare with the files that come back from the trash.
    QList<QByteArray> bytes;
    for (const QString& path : pictures)
        bytes << ReadFileBytes(path);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : pictures)
            dialog.AddPicture(path);
        ClickItem(dialog, 1);
        ClickItem(dialog, 2, Qt::ControlModifier);
        // From a, b, c, d the selected b and c go. The picture after them, d, becomes current and
        // selected, now at place 1.
        StripKey(dialog, Qt::Key_Delete);
        QCOMPARE(StripNames(dialog), (QStringList{"a.jpg", "d.jpg"}));
        QCOMPARE(InTrash(), (QStringList{"b.jpg", "c.jpg"}));
        QVERIFY(!QFileInfo::exists(pictures[1]) && !QFileInfo::exists(pictures[2]));
        // The preview and the current picture move on to the next one.
        QCOMPARE(dialog.CurrentPicture(), pictures[3]);
        QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{1});
        QVERIFY(!dialog.control<platform::CPictureControl>(res::IDC_PREVIEW)->Picture().isNull());

        ClickItem(dialog, 0);
        // The same command from the menu, with a selected: d is left, current and selected, so the
        // Delete key that follows needs no click before it.
        ChooseMenuItem(dialog, res::IDC_IMAGE_MENU, QStringLiteral("删除图片"));
        QCOMPARE(StripNames(dialog), QStringList{"d.jpg"});
        QCOMPARE(dialog.CurrentPicture(), pictures[3]);
        // The last picture deleted leaves an empty preview.
        StripKey(dialog, Qt::Key_Delete);
        QCOMPARE(dialog.Pictures().Count(), 0);
        QVERIFY(dialog.CurrentPicture().isEmpty());
        QVERIFY(dialog.control<platform::CPictureControl>(res::IDC_PREVIEW)->Picture().isNull());

        // Three levels back, by key and by menu.
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
        // Each undo takes back one whole deletion, the latest first: d, then a before it, then b
        // and c together between the two.
        QCOMPARE(StripNames(dialog), QStringList{"d.jpg"});
        ChooseMenuItem(dialog, res::IDC_IMAGE_MENU, QStringLiteral("撤销删除"));
        QCOMPARE(StripNames(dialog), (QStringList{"a.jpg", "d.jpg"}));
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(dialog.Pictures().Paths(), pictures);
        for (int i = 0; i < pictures.size(); ++i)
            QCOMPARE(ReadFileBytes(pictures[i]), bytes[i]);
        QVERIFY(InTrash().isEmpty());
        // The pictures brought back are the selected ones, both of them at their old places.
        QCOMPARE(Strip(dialog)->SelectedItems(), (QList<int>{1, 2}));
        QVERIFY(!Strip(dialog)->item(1)->icon().isNull());
        // A fourth undo finds no deletion left: it changes nothing and shows no box.
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(dialog.Pictures().Count(), 4);
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgStrip::undoNamesAFileWhosePlaceIsTaken()
{
    const QStringList pictures = WritePictures(2);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : pictures)
            dialog.AddPicture(path);
        ClickItem(dialog, 0);
        StripKey(dialog, Qt::Key_Delete);
        // Another file takes the deleted picture's path before the undo, as when a new still gets
        // the same name.
        QVERIFY(WriteFile(pictures[0], "a new still under the old name"));
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);

        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.caption, kError);
        QVERIFY2(box.text.contains(pictures[0]), qPrintable(box.text));
        // The undo must not write over the new file. The box names the path, the strip stays as it
        // was, and the deleted picture is still in the trash, so neither file is lost.
        QCOMPARE(StripNames(dialog), QStringList{"b.jpg"});
        QCOMPARE(ReadFileBytes(pictures[0]), QByteArray("a new still under the old name"));
        QCOMPARE(InTrash(), QStringList{"a.jpg"});
    });
}

void TestScannerDlgStrip::fileThatCannotBeTrashedIsToldAndStays()
{
    const QStringList pictures = WritePictures(2);
    const QByteArray bytes = ReadFileBytes(pictures[1]);
    // A file stands where the trash's folder would be made.
    QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/.local/share")));
    // The trash can't make its folder where a plain file of that name stands, so the deletion
    // fails without any change of access rights.
    QVERIFY(WriteFile(QDir::homePath() + QStringLiteral("/.local/share/Trash"), "in the way"));
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : pictures)
            dialog.AddPicture(path);
        ClickItem(dialog, 1);
        StripKey(dialog, Qt::Key_Delete);
        QCOMPARE(user.boxes().size(), 1);
        QCOMPARE(user.boxes().constFirst().request.caption, kError);
        QVERIFY(user.boxes().constFirst().request.text.contains(pictures[1]));
        // A failed deletion leaves everything as it was: the picture's place in the strip, its
        // bytes on disk and its being current.
        QCOMPARE(dialog.Pictures().Paths(), pictures);
        QCOMPARE(ReadFileBytes(pictures[1]), bytes);
        QCOMPARE(dialog.CurrentPicture(), pictures[1]);
    });
}

void TestScannerDlgStrip::movesByKeysMenuAndDragAndThePdfTakesTheStripsOrder()
{
    const QStringList pictures = WritePictures(4);
    const QString target = m_elsewhere.filePath(QStringLiteral("document.pdf"));
    RecordingModalSeam user;
    user.answerFileDialogs({target});
    LanguageAnswer language;
    // The real recognition program: the text layer is its result.
    CScannerDlg dialog;
    platform::SetMainWindow(&dialog);
    // Declared after the dialog and so run before the dialog is destroyed: the main window pointer
    // never outlives the window.
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    RunModal(dialog, [&] {
        for (const QString& path : pictures)
            dialog.AddPicture(path);
        ClickItem(dialog, 0);
        // Alt+Right takes a from place 0 to 1, and 后移 then from 1 to 2. The selection moves along,
        // or the second command would move another picture.
        StripKey(dialog, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(StripNames(dialog), (QStringList{"b.jpg", "a.jpg", "c.jpg", "d.jpg"}));
        QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{1});
        ChooseMenuItem(dialog, res::IDC_IMAGE_MENU, QStringLiteral("后移"));
        QCOMPARE(StripNames(dialog), (QStringList{"b.jpg", "c.jpg", "a.jpg", "d.jpg"}));
        // A selection at the start stays; the rest of it takes its step.
        ClickItem(dialog, 0);
        ClickItem(dialog, 2, Qt::ControlModifier);
        // In b, c, a, d the selected are b and a. b is at the start and stays; a goes from 2 to 1.
        // The two then stand together at the start, and Alt+Left changes nothing more.
        ChooseMenuItem(dialog, res::IDC_IMAGE_MENU, QStringLiteral("前移"));
        QCOMPARE(StripNames(dialog), (QStringList{"b.jpg", "a.jpg", "c.jpg", "d.jpg"}));
        StripKey(dialog, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(StripNames(dialog), (QStringList{"b.jpg", "a.jpg", "c.jpg", "d.jpg"}));
        QCOMPARE(Strip(dialog)->SelectedItems(), (QList<int>{0, 1}));

        // d dragged onto the left half of the first item goes in before it.
        CListView* strip = Strip(dialog);
        ClickItem(dialog, 3);
        const QRect first = strip->visualItemRect(strip->item(0));
        // Three pixels inside the left edge is the item's left half, so the mark is 0, before the
        // first item.
        QCOMPARE(DragItem(strip, 3, QPoint(first.left() + 3, first.center().y())), 0);
        QCOMPARE(StripNames(dialog), (QStringList{"d.jpg", "b.jpg", "a.jpg", "c.jpg"}));
        QCOMPARE(strip->DropMark(), -1);
        // Two together, onto the right half of the last item: to the end, in their order.
        ClickItem(dialog, 0);
        ClickItem(dialog, 2, Qt::ControlModifier);
        const QRect last = strip->visualItemRect(strip->item(3));
        // In d, b, a, c the pictures d and a are dragged. The mark is 4, after the last item,
        // counted with the dragged pictures still in their places; taking them out and adding them
        // at the end gives b, c, d, a.
        QCOMPARE(DragItem(strip, 2, QPoint(last.right() - 3, last.center().y())), 4);
        QCOMPARE(StripNames(dialog), (QStringList{"b.jpg", "c.jpg", "d.jpg", "a.jpg"}));

        StripKey(dialog, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(strip->SelectedItems(), (QList<int>{0, 1, 2, 3}));
        // Prepared before the export is chosen, because the language question comes up while the
        // command runs. It is answered with English and OK.
        language.answerNext(res::IDC_ENGLISH, platform::IDC_OK);
        ChooseMenuItem(dialog, res::IDC_FILE_MENU, QStringLiteral("导出PDF文件"));
        // The box at the end is the sign that the export is done. Recognition of four pages takes
        // far longer than other commands, hence a limit of its own.
        QVERIFY(WaitUntil([&] { return !user.boxes().isEmpty(); }, "the PDF's box", kPdfLimit));
        QVERIFY2(user.boxes().constFirst().request.text.startsWith(QStringLiteral("PDF已保存：")),
                 qPrintable(user.boxes().constFirst().request.text));
    });
    QList<QByteArray> expected;
    for (const char* name : {"b.jpg", "c.jpg", "d.jpg", "a.jpg"})
        expected << ReadFileBytes(m_elsewhere.filePath(QString::fromLatin1(name)));
    QTemporaryDir images;
    // The JPEGs taken out of the PDF must equal the files byte for byte and in the strip's last
    // order, so a page out of place or a picture encoded again would both fail.
    QCOMPARE(PdfJpegs(target, images.path()), expected);
}

void TestScannerDlgStrip::stripIsKeptAcrossAKillOfTheProgram()
{
    const QStringList pictures = WritePictures(3);
    QProcess child;
    // The child is this same executable. It inherits the environment, HOME included, and so writes
    // the state file that this process reads.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(QStringList{QString::fromLatin1(kChildArgument)} + pictures);
    // The child's error output goes straight to this program's, so `said` holds its standard
    // output only.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    QVERIFY(child.waitForStarted(kChildStartMs));
    QByteArray said;
    QVERIFY(WaitUntil(
        [&] {
            child.waitForReadyRead(10);
            said += child.readAll();
            // Also stops when the child has ended, so a child that fails early is reported at once
            // by the check below and not after a minute.
            return said.contains(kChildReady) || child.state() != QProcess::Running;
        },
        "the child program to import and move its pictures", std::chrono::milliseconds(kChildStartMs)));
    QVERIFY(said.contains(kChildReady));
    // Imported as a, b, c with c current at 2; the move one place forward gives a, c, b with c at
    // 1.
    const SStripState expected{{pictures[0], pictures[2], pictures[1]}, 1};
    // The ready word says that the move was made, not that it has reached the disk, so the file is
    // waited for before the kill.
    QVERIFY(WaitUntil([&] { return DecodeStripState(ReadFileBytes(StripStatePath())) == expected; },
                      "the child's state file"));
    // On Unix this is SIGKILL, which a program can't handle: nothing is saved on the way out, and
    // what the next window finds is what the child wrote while it ran.
    child.kill();
    QVERIFY(child.waitForFinished(kChildStartMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QCOMPARE(dialog.Pictures().Paths(), expected.pictures);
        QCOMPARE(dialog.CurrentPicture(), pictures[2]);
        QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{1});
        dialog.repaint();
        QVERIFY(!dialog.control<platform::CPictureControl>(res::IDC_PREVIEW)->Picture().isNull());
        // The thumbnails come once the window is painted.
        QVERIFY(WaitUntil([&] { return !Strip(dialog)->item(2)->icon().isNull(); },
                          "the kept strip's thumbnails"));

        ChooseMenuItem(dialog, res::IDC_FILE_MENU, QStringLiteral("新建文档"));
        QCOMPARE(dialog.Pictures().Count(), 0);
        QCOMPARE(Strip(dialog)->count(), 0);
        QVERIFY(dialog.CurrentPicture().isEmpty());
        // 新建文档 empties the strip only; the picture files stay on disk, unlike after a deletion.
        for (const QString& path : pictures)
            QVERIFY(QFileInfo::exists(path));
        // Emptied, with the old document put aside for an undo.
        const SStripState emptied{{}, -1, {expected.pictures, 1}};
        QVERIFY(WaitUntil([&] { return DecodeStripState(ReadFileBytes(StripStatePath())) == emptied; },
                          "the emptied strip's state file"));
        QVERIFY(QFileInfo::exists(StripStatePath()));
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgStrip::stripEndedByEscIsKeptToItsLastChange()
{
    const QStringList pictures = WritePictures(3);
    {
        // In a block of its own, so the window has ended and been destroyed before the state file
        // is read.
        CScannerDlg dialog;
        RunModal(dialog, [&] {
            dialog.AddPicture(pictures[0]);
            QCoreApplication::processEvents();
            // Within moments of the last write: the state is written as the window ends.
            dialog.AddPicture(pictures[1]);
            dialog.AddPicture(pictures[2]);
            ClickItem(dialog, 1);
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
        });
    }
    // Holds the two late pictures and the click on the second, with no wait for a delayed write.
    QCOMPARE(DecodeStripState(ReadFileBytes(StripStatePath())), (SStripState{pictures, 1}));
}

void TestScannerDlgStrip::keptStripShowsItsWindowBeforeItsThumbnails()
{
    const QStringList pictures = WritePictures(12);
    // The state file is written by hand here, before any window could have made the folder for it.
    QVERIFY(MakeSureCaptureFolderExists());
    QVERIFY(WriteFile(StripStatePath(), EncodeStripState({pictures, 3})));
    RecordingModalSeam user;
    CScannerDlg dialog;
    // What the strip shows when its window is first exposed, seen before the window itself
    // sees the event.
    int iconsAtFirstExpose = -1;
    // -1 means no expose seen yet, so that 0 can be told from it: 0 is the wanted answer, a window
    // on the screen with no thumbnail made.
    const auto icons = [&] {
        int count = 0;
        for (int row = 0; row < Strip(dialog)->count(); ++row)
            count += Strip(dialog)->item(row)->icon().isNull() ? 0 : 1;
        return count;
    };
    // Made before RunModal(), or the first expose would be over. Only the first one of the
    // dialog's own window counts; later ones and those of other windows are passed over.
    CEventWatch firstExpose(qApp, [&](QObject* watched, QEvent* event) {
        if (iconsAtFirstExpose < 0 && event->type() == QEvent::Expose && watched == dialog.windowHandle())
            iconsAtFirstExpose = icons();
    });
    RunModal(dialog, [&] {
        QCOMPARE(dialog.Pictures().Paths(), pictures);
        QVERIFY(WaitUntil([&] { return iconsAtFirstExpose >= 0; }, "the window's first expose"));
        QCOMPARE(iconsAtFirstExpose, 0);
        QVERIFY(WaitUntil([&] { return icons() == pictures.size(); }, "every kept picture's thumbnail"));
        // Each item shows its own picture: the pictures are of different widths.
        for (int row = 0; row < pictures.size(); ++row) {
            // Both sides are brought to one pixel format, as two QImages of different formats can
            // differ though they look the same. Twelve pictures of twelve widths show a thumbnail
            // that landed on the wrong item.
            const QImage shown = Strip(dialog)->item(row)->icon().pixmap(kThumbnailSize).toImage();
            QCOMPARE(shown.convertToFormat(QImage::Format_RGB32),
                     MakeThumbnail(pictures[row]).convertToFormat(QImage::Format_RGB32));
        }
        QCOMPARE(dialog.CurrentPicture(), pictures[3]);
        QVERIFY(user.boxes().isEmpty());
    });
}

void TestScannerDlgStrip::goneOrCorruptStateNeverBlocksTheStart_data()
{
    QTest::addColumn<bool>("corrupt");
    QTest::newRow("a file gone") << false;
    QTest::newRow("a corrupt state file") << true;
}

void TestScannerDlgStrip::goneOrCorruptStateNeverBlocksTheStart()
{
    QFETCH(bool, corrupt);
    const QStringList pictures = WritePictures(3);
    QVERIFY(MakeSureCaptureFolderExists());
    QByteArray state = EncodeStripState({pictures, 2});
    // Five bytes cut from the end and two others put there: the state can't be read as it was
    // written.
    if (corrupt)
        state = state.left(state.size() - 5) + "\x01\xff";
    QVERIFY(WriteFile(StripStatePath(), state));
    // Removed in both rows. In the first, the state is sound but names a picture that isn't there
    // any more.
    QVERIFY(QFile::remove(pictures[1]));
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        // A corrupt state gives an empty strip. With b gone, a and c remain and c stays current,
        // though its index goes from 2 to 1: the index is adjusted to the pictures left.
        const QStringList shown = corrupt ? QStringList() : QStringList{pictures[0], pictures[2]};
        QCOMPARE(dialog.Pictures().Paths(), shown);
        QCOMPARE(dialog.CurrentPicture(), corrupt ? QString() : pictures[2]);
        QVERIFY(user.boxes().isEmpty());
        // The strip works as usual from there.
        dialog.AddPicture(pictures[0]);
        QCOMPARE(dialog.Pictures().Count(), shown.size() + 1);
    });
}

// 新建文档 puts the document aside; 撤销删除 brings it back whole, its current picture
// included, and then the undo of its own deletions; kept in the state file, also across a
// restart.
void TestScannerDlgStrip::newDocumentIsTakenBackWholeAlsoAfterARestart()
{
    const QStringList pictures = WritePictures(4);
    {
        RecordingModalSeam user;
        CScannerDlg dialog;
        RunModal(dialog, [&] {
            // The keys below go to the focused strip and into menus, which needs the window to be
            // the active one.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            for (const QString& path : pictures)
                dialog.AddPicture(path);
            // Deletes b, which leaves a, c, d, and makes d current at 2. This gives the document
            // both a current picture and a deletion of its own to keep.
            ClickItem(dialog, 1);
            StripKey(dialog, Qt::Key_Delete);
            ClickItem(dialog, 2);
            QCOMPARE(dialog.CurrentPicture(), pictures[3]);
            NewDocumentByKeys(dialog);
            QCOMPARE(dialog.Pictures().Count(), 0);
            QVERIFY(dialog.CurrentPicture().isEmpty());

            StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
            // The first undo brings back the document as it was put aside, without b, as the
            // deletion of b came before. The second then puts b back between a and c.
            QCOMPARE(StripNames(dialog), (QStringList{"a.jpg", "c.jpg", "d.jpg"}));
            QCOMPARE(dialog.CurrentPicture(), pictures[3]);
            QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{2});
            QVERIFY(WaitUntil([&] { return !Strip(dialog)->item(2)->icon().isNull(); },
                              "the thumbnails of the document brought back"));
            // Its own deletion comes back after it, into it.
            StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(dialog.Pictures().Paths(), pictures);
            QCOMPARE(InTrash(), QStringList{});

            ClickItem(dialog, 3);
            NewDocumentByKeys(dialog);
            // An empty document put aside leaves the one before it where it was.
            NewDocumentByKeys(dialog);
            QVERIFY(user.boxes().isEmpty());
        });
    }
    // The second 新建文档 had an empty strip to put aside. Had it replaced the first, the pictures
    // here would be lost to the undo.
    const SStripState kept{{}, -1, {pictures, 3}};
    QCOMPARE(DecodeStripState(ReadFileBytes(StripStatePath())), kept);

    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.Pictures().Count(), 0);
        // By the menu and in a new window, where the state file is the only source of the old
        // document.
        UndoDeleteByKeys(dialog);
        QCOMPARE(dialog.Pictures().Paths(), pictures);
        QCOMPARE(dialog.CurrentPicture(), pictures[3]);
        QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{3});
        dialog.repaint();
        QVERIFY(!dialog.control<platform::CPictureControl>(res::IDC_PREVIEW)->Picture().isNull());
        QVERIFY(WaitUntil(
            [&] {
                // The third part is empty again: once brought back, the document is no longer put
                // aside, and a further undo can't add it twice.
                return DecodeStripState(ReadFileBytes(StripStatePath())) == SStripState{pictures, 3, {}};
            },
            "the state file of the document brought back"));
    });
}

// Once a picture joins the new document, the old one stays put aside for good: an undo
// brings neither it nor its deleted pictures into the new one.
void TestScannerDlgStrip::undoAfterNewDocumentNeverMixesTheTwoDocuments()
{
    const QStringList pictures = WritePictures(3);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.AddPicture(pictures[0]);
        dialog.AddPicture(pictures[1]);
        ClickItem(dialog, 0);
        // Leaves a in the trash and b in the strip, so the old document has a deletion and a
        // picture, either of which a later undo might wrongly bring back.
        StripKey(dialog, Qt::Key_Delete);
        NewDocumentByKeys(dialog);
        // A still of the new document.
        dialog.AddPicture(pictures[2]);
        // Tried by key and by menu: with c in the new document neither has anything to undo, and a
        // stays in the trash.
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
        UndoDeleteByKeys(dialog);
        QCOMPARE(StripNames(dialog), QStringList{"c.jpg"});
        QCOMPARE(InTrash(), QStringList{"a.jpg"});
        // Emptied again by a deletion: the undo is that deletion's, then nothing.
        ClickItem(dialog, 0);
        StripKey(dialog, Qt::Key_Delete);
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
        // The undo before this one brought c back. This one has nothing left, although the old
        // document's deletion came earlier.
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(StripNames(dialog), QStringList{"c.jpg"});
        QCOMPARE(InTrash(), QStringList{"a.jpg"});
        QVERIFY(user.boxes().isEmpty());
    });
    // The state file, too, has given up the old document: b is in neither part of it.
    QCOMPARE(DecodeStripState(ReadFileBytes(StripStatePath())), (SStripState{{pictures[2]}, 0, {}}));
}

void TestScannerDlgStrip::deletingTheLastPictureWhileCurrentMakesTheOneBeforeCurrent()
{
    const QStringList pictures = WritePictures(3);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : pictures)
            dialog.AddPicture(path);
        ClickItem(dialog, 2);
        // No picture follows c, so the current one can't move on as after other deletions; it goes
        // back to b at 1.
        StripKey(dialog, Qt::Key_Delete);
        QCOMPARE(StripNames(dialog), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(dialog.CurrentPicture(), pictures[1]);
        QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{1});
        // And 撤销删除 makes the picture it brings back the current one again.
        StripKey(dialog, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(dialog.CurrentPicture(), pictures[2]);
        QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{2});
    });
}

void TestScannerDlgStrip::moveLaterKeepsTwoAdjacentPicturesTogetherAndSelected()
{
    const QStringList pictures = WritePictures(4);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        for (const QString& path : pictures)
            dialog.AddPicture(path);
        ClickItem(dialog, 0);
        ClickItem(dialog, 1, Qt::ControlModifier);
        // The pair goes as a block. If a were moved first and b after it, they would only change
        // places with each other; the expected c, a, b, d needs c to pass both.
        StripKey(dialog, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(StripNames(dialog), (QStringList{"c.jpg", "a.jpg", "b.jpg", "d.jpg"}));
        QCOMPARE(Strip(dialog)->SelectedItems(), (QList<int>{1, 2}));
        ChooseMenuItem(dialog, res::IDC_IMAGE_MENU, QStringLiteral("后移"));
        QCOMPARE(StripNames(dialog), (QStringList{"c.jpg", "d.jpg", "a.jpg", "b.jpg"}));
        QCOMPARE(Strip(dialog)->SelectedItems(), (QList<int>{2, 3}));
    });
}

void TestScannerDlgStrip::selectedDuplicateIsKeptAcrossARestart()
{
    const QStringList pictures = WritePictures(2);
    {
        RecordingModalSeam user;
        CScannerDlg dialog;
        RunModal(dialog, [&] {
            dialog.AddPicture(pictures[0]);
            dialog.AddPicture(pictures[1]);
            dialog.AddPicture(pictures[0]);
            // The first picture stands at 0 and at 2, and the second of them is current. Only an
            // index can tell them apart; a path kept in the state would select item 0 after the
            // restart.
            ClickItem(dialog, 2);
        });
    }
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QCOMPARE(dialog.Pictures().Paths(), (QStringList{pictures[0], pictures[1], pictures[0]}));
        QCOMPARE(dialog.CurrentPicture(), pictures[0]);
        QCOMPARE(Strip(dialog)->SelectedItems(), QList<int>{2});
    });
}

void TestScannerDlgStrip::turnsActOnEverySelectedPictureAndNameTheFailures()
{
    const QStringList pictures = WritePictures(3);
    const QString broken = Write(QStringLiteral("broken.jpg"), "no picture at all");
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(pictures[0]);
        dialog.AddPicture(broken);
        dialog.AddPicture(pictures[1]);
        dialog.AddPicture(pictures[2]);
        auto* bar = dialog.control<platform::CProgressBar>(res::IDC_PROGRESS);
        QList<int> positions;
        bool shown = false;
        // Connected before the command, since the bar is hidden again by its end. `shown`
        // remembers whether it was visible at any change of value.
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            positions << value;
            shown = shown || bar->isVisible();
        });
        // Items 0, 1 and 3 are selected, and item 1 is the file that holds no picture. Item 2
        // stays out, to show that a picture between selected ones isn't turned.
        ClickItem(dialog, 0);
        ClickItem(dialog, 1, Qt::ControlModifier);
        ClickItem(dialog, 3, Qt::ControlModifier);
        QTest::mouseClick(dialog.control(res::IDC_ROTATE_RIGHT), Qt::LeftButton);

        // A turn swaps the sides: 60 by 48 becomes 48 by 60, and 68 by 48 becomes 48 by 68. The
        // unselected picture keeps its 64 by 48. The file behind the failing one is turned all the
        // same.
        QCOMPARE(QImage(pictures[0]).size(), QSize(48, 60));
        QCOMPARE(QImage(pictures[1]).size(), QSize(64, 48));
        QCOMPARE(QImage(pictures[2]).size(), QSize(48, 68));
        QVERIFY(shown);
        // Only the last three values count, so any set before the work starts don't matter. There
        // is one step for each selected picture, the failed one included.
        QCOMPARE(positions.mid(positions.size() - 3), (QList<int>{1, 2, 3}));
        QVERIFY(!bar->isVisible());
        // The thumbnail shows the turned picture.
        QString mismatch;
        // The icon is turned back by 90 degrees before the comparison, because the check expects
        // the grid upright.
        QVERIFY2(ShowsWholeColourGrid(Strip(dialog)
                                          ->item(0)
                                          ->icon()
                                          .pixmap(QSize(45, 37))
                                          .toImage()
                                          .transformed(QTransform().rotate(-90)),
                                      &mismatch),
                 qPrintable(mismatch));
        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.caption, kError);
        QVERIFY2(box.text.startsWith(QStringLiteral("这些图片无法旋转：")), qPrintable(box.text));
        QVERIFY(box.text.contains(broken));
        QVERIFY(!box.text.contains(pictures[0]) && !box.text.contains(pictures[2]));

        // Left, by the menu: all turned back.
        ChooseMenuItem(dialog, res::IDC_IMAGE_MENU, QStringLiteral("左转90度"));
        QCOMPARE(QImage(pictures[0]).size(), QSize(60, 48));
        QCOMPARE(QImage(pictures[2]).size(), QSize(68, 48));
        // The unreadable file fails again and is reported again; each command tells of its own
        // failures.
        QCOMPARE(user.boxes().size(), 2);
    });
}

void TestScannerDlgStrip::straightenActsOnEverySelectedPicture()
{
    const QSize frame(640, 480);
    const QSizeF page(420, 594);
    const QImage photo = pagetest::PhotoOfPage(pagetest::Desk(frame, pagetest::DeskKind::Dark),
                                               pagetest::FlatPage(page.toSize()),
                                               pagetest::PlacedPage(page, QPointF(330, 235), 0.62, 14, 10));
    const QString withPage = Write(QStringLiteral("page.jpg"), EncodeJpeg(photo));
    QImage grey(frame, QImage::Format_RGB32);
    // One even grey from edge to edge, so there is no page outline to find.
    grey.fill(QColor(128, 128, 128));
    const QString withoutPage = Write(QStringLiteral("grey.jpg"), EncodeJpeg(grey));
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(withoutPage);
        dialog.AddPicture(withPage);
        // Both are selected, and the picture without a page comes first: its failure must not keep
        // the other from being straightened.
        StripKey(dialog, Qt::Key_A, Qt::ControlModifier);
        ChooseMenuItem(dialog, res::IDC_IMAGE_MENU, QStringLiteral("拉直裁切"));
        // Two pictures and one straightened page, added at 2 and made current. The picture without
        // a page adds nothing.
        QCOMPARE(dialog.Pictures().Count(), 3);
        QCOMPARE(dialog.CurrentPicture(), dialog.Pictures().At(2));
        const QImage straightened(dialog.Pictures().At(2));
        QVERIFY(!straightened.isNull());
        QVERIFY(straightened.height() > straightened.width());
        QCOMPARE(user.boxes().size(), 1);
        const QString text = user.boxes().constFirst().request.text;
        // The one box gives the file's path and the reason together, so the user can tell which of
        // several pictures it is about.
        QVERIFY2(text.contains(withoutPage + QStringLiteral("：没有找到页面。")), qPrintable(text));
        QVERIFY(!text.contains(withPage));
    });
}

int main(int argc, char* argv[])
{
    // Made before the branch, as the child opens a real window too.
    QApplication application(argc, argv);
    // Checked before qExec() sees the arguments, as QtTest would not know this one. mid(2) leaves
    // out the program's name and the argument itself, so only the picture paths remain.
    if (argc > 1 && qstrcmp(argv[1], kChildArgument) == 0)
        return RunStripChild(application.arguments().mid(2));
    TestScannerDlgStrip test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScannerDlgStrip.moc"
