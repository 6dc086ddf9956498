// "书页拆分" from the main window's image menu, as a user chooses it: a photo of an open book
// becomes its two pages, flat, right after the photo in the strip, left page first and
// current; a photo without a spread says so and writes nothing; a selection of spreads is
// split picture by picture, each followed by its own pages.

#include "BookPhoto.h"
#include "DocumentPhoto.h"
#include "MenuChoice.h"
#include "ModalRun.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "platform/PictureControl.h"
#include "res/ResourceIds.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives the real main window through RunModal while a RecordingModalSeam takes the message boxes.
// Write puts generated photos into the test object's temporary folder, clicks in the strip and the
// menu start the split, and a QTRY wait then keeps events running until the strip or the recorded
// boxes show that it has finished. Only after that wait are order, selection, files and text
// checked. Page quality is judged by reading the split pages back as text and comparing them with
// pages printed flat.
const QString kItem = QStringLiteral("书页拆分");
// Upper limit for each wait on a split; a wait ends as soon as its condition holds, so only a
// failing run takes this long.
constexpr int kMenuDeadlineMs = 20000;
// A split page is read within this of the page printed flat.
constexpr double kCurledGoal = 0.02;

// Different seeds with the same curl and line count, so the photos in a test differ only by what
// the seed decides.
booktest::BookPhoto Spread(quint32 seed)
{
    booktest::BookRecipe recipe;
    recipe.seed = seed;
    recipe.curl = 0.12;
    recipe.lines = 12;
    return booktest::MakeBookPhoto(recipe);
}

// The click goes to the viewport because item views take their mouse events there, and
// visualItemRect answers in viewport coordinates.
void ClickItem(const CScannerDlg& dialog, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, modifiers,
                      strip->visualItemRect(strip->item(index)).center());
}

// Walks the rows from the top, so the answer is ascending and can be compared with a literal list
// whatever order the items were clicked in.
QList<int> SelectedItems(const CScannerDlg& dialog)
{
    auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
    QList<int> selected;
    for (int i = 0; i < strip->count(); ++i)
        if (strip->item(i)->isSelected())
            selected.append(i);
    return selected;
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The same reader is used for a split page and its flat print, so the reader's own mistakes count
// on both sides of the comparison.
double ErrorRate(const booktest::BookPage& page, const QImage& picture)
{
    return documenttest::CharacterErrorRate(
        page.text, booktest::ReadText(picture, booktest::LanguageOf(booktest::Script::English)));
}

}  // namespace

class TestScannerDlgBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function. The temporary folder lives as long as the test
    // object, so files of an earlier test would otherwise show up in the later folder listing.
    void init();
    void spreadBecomesTwoFlatPagesInTheStripsOrder();
    void pictureWithoutSpreadSaysSoAndWritesNothing();
    void selectionIsSplitEachAfterItsOriginal();

private:
    QString Write(const QString& name, const QByteArray& jpeg);

    QTemporaryDir m_folder;
};

void TestScannerDlgBook::init()
{
    QDir(ScannerFolder()).removeRecursively();
    for (const QString& file : FilesIn(m_folder.path()))
        QFile::remove(m_folder.filePath(file));
}

QString TestScannerDlgBook::Write(const QString& name, const QByteArray& jpeg)
{
    const QString path = m_folder.filePath(name);
    // QVERIFY cannot be used here, since it returns without a value; a missing fixture ends the
    // whole run instead.
    if (!WriteFile(path, jpeg))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestScannerDlgBook::spreadBecomesTwoFlatPagesInTheStripsOrder()
{
    const booktest::BookPhoto book = Spread(3);
    const QString picture = Write(QStringLiteral("book.jpg"), book.jpeg);
    const QString other = Write(QStringLiteral("other.jpg"), Spread(4).jpeg);
    RecordingModalSeam user;
    CScannerDlg dialog;
    // A failing check leaves only this lambda, so the checks that depend on one another stay
    // together inside it.
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        dialog.AddPicture(other);
        ClickItem(dialog, 0);
        QVERIFY2(ChooseMenuItem(dialog.control(res::IDC_IMAGE_MENU), kItem),
                 "the image menu has no item 书页拆分");
        // Two pictures plus two pages make four; the strip's count is the sign that the split is
        // done.
        QTRY_VERIFY2_WITH_TIMEOUT(dialog.Pictures().Count() == 4, "the pages never joined the strip",
                                  kMenuDeadlineMs);
        const QString left = m_folder.filePath(QStringLiteral("book-左页.jpg"));
        const QString right = m_folder.filePath(QStringLiteral("book-右页.jpg"));
        QCOMPARE(dialog.Pictures().At(0), picture);
        QCOMPARE(dialog.Pictures().At(1), left);
        QCOMPARE(dialog.Pictures().At(2), right);
        QCOMPARE(dialog.Pictures().At(3), other);
        // The photo itself must stay byte for byte as it was written.
        QCOMPARE(ReadFileBytes(picture), book.jpeg);
        QVERIFY(user.boxes().isEmpty());
        QCOMPARE(SelectedItems(dialog), QList<int>{1});
        const QImage shown = dialog.control<platform::CPictureControl>(res::IDC_PREVIEW)->Picture();
        const QImage leftPage(left, "JPEG"), rightPage(right, "JPEG");
        QVERIFY(!leftPage.isNull() && !rightPage.isNull());
        // The preview shows the left page: its proportions, to the pixel its scaling rounds.
        QVERIFY(!shown.isNull());
        // Proportions are compared because the preview may be scaled: 301 × 400 for a 3:4 page
        // gives 0.7525 against 0.75, well within 0.01.
        QVERIFY(qAbs(double(shown.width()) / shown.height() - double(leftPage.width()) / leftPage.height()) <
                0.01);
        // The left page holds the left page's text, the right the right's, read as flat.
        const double flat[2] = {ErrorRate(book.pages[0], book.pages[0].flat),
                                ErrorRate(book.pages[1], book.pages[1].flat)};
        // With a flat rate of 0.01 the split page may reach 0.03. Swapped pages would fail too, as
        // each is held against its own side's text.
        QVERIFY2(ErrorRate(book.pages[0], leftPage) <= flat[0] + kCurledGoal,
                 "the left page is not read as flat");
        QVERIFY2(ErrorRate(book.pages[1], rightPage) <= flat[1] + kCurledGoal,
                 "the right page is not read as flat");
    });
}

void TestScannerDlgBook::pictureWithoutSpreadSaysSoAndWritesNothing()
{
    booktest::BookRecipe recipe;
    recipe.spread = false;
    recipe.lines = 12;
    const QString picture = Write(QStringLiteral("page.jpg"), booktest::MakeBookPhoto(recipe).jpeg);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        ClickItem(dialog, 0);
        QVERIFY(ChooseMenuItem(dialog.control(res::IDC_IMAGE_MENU), kItem));
        // The box marks the end of the attempt, so the count and the folder listing below are
        // taken after it.
        QTRY_VERIFY2_WITH_TIMEOUT(user.boxes().size() == 1, "no box said that no spread was found",
                                  kMenuDeadlineMs);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.text, QStringLiteral("没有找到书页。"));
        QCOMPARE(box.caption, QStringLiteral("温馨提示"));
        QCOMPARE(box.owner.data(), &dialog);
        QCOMPARE(dialog.Pictures().Count(), 1);
        QCOMPARE(FilesIn(m_folder.path()), QStringList{QStringLiteral("page.jpg")});
    });
}

void TestScannerDlgBook::selectionIsSplitEachAfterItsOriginal()
{
    const QString first = Write(QStringLiteral("a.jpg"), Spread(5).jpeg);
    const QString second = Write(QStringLiteral("b.jpg"), Spread(6).jpeg);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(first);
        dialog.AddPicture(second);
        ClickItem(dialog, 0);
        // Ctrl adds the second picture to the selection; a plain click would replace the first.
        ClickItem(dialog, 1, Qt::ControlModifier);
        QCOMPARE(SelectedItems(dialog), (QList<int>{0, 1}));
        QVERIFY(ChooseMenuItem(dialog.control(res::IDC_IMAGE_MENU), kItem));
        // Two originals with two pages each make six.
        QTRY_VERIFY2_WITH_TIMEOUT(dialog.Pictures().Count() == 6,
                                  "the selection's pages never joined the strip", kMenuDeadlineMs);
        const QStringList names = {QStringLiteral("a.jpg"),      QStringLiteral("a-左页.jpg"),
                                   QStringLiteral("a-右页.jpg"), QStringLiteral("b.jpg"),
                                   QStringLiteral("b-左页.jpg"), QStringLiteral("b-右页.jpg")};
        // The first photo's pages push b.jpg from row 1 to row 3, which puts its own pages at rows
        // 4 and 5.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(dialog.Pictures().At(i), m_folder.filePath(names[i]));
        QVERIFY(user.boxes().isEmpty());
        // The last spread's left page is the current picture, as a single split leaves it.
        QCOMPARE(SelectedItems(dialog), QList<int>{4});
    });
}

QTEST_MAIN(TestScannerDlgBook)
#include "tst_ScannerDlgBook.moc"
