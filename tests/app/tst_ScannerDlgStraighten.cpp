// "拉直裁切" and "文档增强" from the main window's image menu, as a user chooses them: on a
// picture of a page the first writes the straightened page beside the picture, adds it to
// the strip and shows it; without a page, or when the page can't be written, it says so
// and writes nothing. The second writes the picture's scanned look beside it, puts it next
// to its original in the strip and shows it. After either, the new picture is the one
// highlighted.

#include "DocumentPhoto.h"
#include "FullDisk.h"
#include "MenuChoice.h"
#include "ModalRun.h"
#include "PageScene.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "platform/PictureControl.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QSize kFrame(640, 480);
const QSizeF kPage(420, 594);
const QString kItem = QStringLiteral("拉直裁切");
const QString kEnhanceItem = QStringLiteral("文档增强");
constexpr int kMenuDeadlineMs = 5000;

QImage PhotoOfPage()
{
    return pagetest::PhotoOfPage(pagetest::Desk(kFrame, pagetest::DeskKind::Dark),
                                 pagetest::FlatPage(kPage.toSize()),
                                 pagetest::PlacedPage(kPage, QPointF(330, 235), 0.62, 14, 10));
}

void ClickItem(const CScannerDlg& dialog, int index)
{
    auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                      strip->visualItemRect(strip->item(index)).center());
}

bool ChooseFromImageMenu(CScannerDlg& dialog, const QString& text)
{
    return ChooseMenuItem(dialog.control(res::IDC_IMAGE_MENU), text);
}

// The strip's selected items, in order.
QList<int> SelectedItems(const CScannerDlg& dialog)
{
    auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
    QList<int> selected;
    for (int i = 0; i < strip->count(); ++i) {
        if (strip->item(i)->isSelected())
            selected.append(i);
    }
    return selected;
}

// A document photographed under a lamp that leaves its far side in shadow.
QByteArray PhotoOfDocument()
{
    documenttest::DocumentRecipe recipe;
    recipe.dpi = 80;
    recipe.lines = 8;
    recipe.falloff = 0.7;
    return documenttest::MakeDocumentPhoto(recipe).jpeg;
}

int MeanGrey(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return int(sum / (qint64(image.width()) * image.height()));
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class TestScannerDlgStraighten : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void pageIsWrittenBesideThePictureAddedAndShown();
    void noPageSaysSoAndWritesNothing();
    void pageThatCantBeWrittenSaysSoAndLeavesNothing();
    void beforeAnyClickNothingHappens();
    void enhancedPictureIsWrittenAndPutNextToItsOriginal();
    void enhancedPictureThatCantBeWrittenSaysSoAndLeavesNothing();

private:
    QString Write(const QString& name, const QImage& image);

    QTemporaryDir m_folder;
};

void TestScannerDlgStraighten::init()
{
    QDir(ScannerFolder()).removeRecursively();
    for (const QString& file : FilesIn(m_folder.path()))
        QFile::remove(m_folder.filePath(file));
}

QString TestScannerDlgStraighten::Write(const QString& name, const QImage& image)
{
    const QString path = m_folder.filePath(name);
    if (!WriteFile(path, EncodeJpeg(image)))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestScannerDlgStraighten::pageIsWrittenBesideThePictureAddedAndShown()
{
    const QString picture = Write(QStringLiteral("page.jpg"), PhotoOfPage());
    const QByteArray original = ReadFileBytes(picture);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        ClickItem(dialog, 0);
        QVERIFY2(ChooseFromImageMenu(dialog, kItem), "the image menu has no item 拉直裁切");
        QTRY_VERIFY2_WITH_TIMEOUT(dialog.Pictures().Count() == 2, "the page never joined the strip",
                                  kMenuDeadlineMs);

        const QString page = m_folder.filePath(QStringLiteral("page-页面.jpg"));
        QCOMPARE(dialog.Pictures().At(1), page);
        QCOMPARE(FilesIn(m_folder.path()),
                 (QStringList{QStringLiteral("page-页面.jpg"), QStringLiteral("page.jpg")}));
        QCOMPARE(ReadFileBytes(picture), original);
        QVERIFY(user.boxes().isEmpty());
        auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        QCOMPARE(strip->count(), 2);
        QVERIFY(!strip->item(1)->icon().isNull());
        QCOMPARE(SelectedItems(dialog), QList<int>{1});

        // The preview shows the upright page: taller than wide, its dark block top left.
        const QImage shown = dialog.control<platform::CPictureControl>(res::IDC_PREVIEW)->Picture();
        const QImage written(page, "JPEG");
        QVERIFY(!written.isNull());
        QCOMPARE(shown.size().width() * written.height(), written.width() * shown.size().height());
        QVERIFY(written.height() > written.width());
        const QRectF block = pagetest::DarkBlockShare();
        QVERIFY(qGray(written.pixel(int(block.center().x() * written.width()),
                                    int(block.center().y() * written.height()))) < 90);

        // The page is the current picture now: straightening again acts on it. The page fills
        // that picture, with no desk around it, so no page is found there (the photo would
        // have given a second "page-页面-2.jpg").
        QVERIFY(ChooseFromImageMenu(dialog, kItem));
        QTRY_VERIFY2_WITH_TIMEOUT(user.boxes().size() == 1, "straightening the page said nothing",
                                  kMenuDeadlineMs);
        QCOMPARE(user.boxes().constFirst().request.text, QStringLiteral("没有找到页面。"));
        QCOMPARE(dialog.Pictures().Count(), 2);
        QCOMPARE(FilesIn(m_folder.path()),
                 (QStringList{QStringLiteral("page-页面.jpg"), QStringLiteral("page.jpg")}));
    });
}

void TestScannerDlgStraighten::noPageSaysSoAndWritesNothing()
{
    const QString picture =
        Write(QStringLiteral("desk.jpg"), pagetest::Desk(kFrame, pagetest::DeskKind::Wood));
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        ClickItem(dialog, 0);
        QVERIFY(ChooseFromImageMenu(dialog, kItem));
        QTRY_VERIFY2_WITH_TIMEOUT(user.boxes().size() == 1, "no box said that no page was found",
                                  kMenuDeadlineMs);
        const platform::MessageBoxRequest box = user.boxes().constFirst().request;
        QCOMPARE(box.text, QStringLiteral("没有找到页面。"));
        QCOMPARE(box.caption, QStringLiteral("温馨提示"));
        QCOMPARE(box.buttons, platform::MessageBoxButtons::Ok);
        QCOMPARE(box.owner.data(), &dialog);
        QCOMPARE(dialog.Pictures().Count(), 1);
        QCOMPARE(FilesIn(m_folder.path()), QStringList{QStringLiteral("desk.jpg")});
    });
}

void TestScannerDlgStraighten::pageThatCantBeWrittenSaysSoAndLeavesNothing()
{
    const QString picture = Write(QStringLiteral("full.jpg"), PhotoOfPage());
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        ClickItem(dialog, 0);
        {
            // Room for a few bytes only: the page's JPEG can't be written whole.
            const CScopedFullDisk full(512);
            QVERIFY(ChooseFromImageMenu(dialog, kItem));
            QTRY_VERIFY2_WITH_TIMEOUT(user.boxes().size() == 1, "no box said the page wasn't written",
                                      kMenuDeadlineMs);
        }
        QCOMPARE(user.boxes().constFirst().request.text, QStringLiteral("页面图片无法保存。"));
        QCOMPARE(user.boxes().constFirst().request.caption, QStringLiteral("温馨提示"));
        QCOMPARE(dialog.Pictures().Count(), 1);
        QCOMPARE(FilesIn(m_folder.path()), QStringList{QStringLiteral("full.jpg")});
    });
}

void TestScannerDlgStraighten::beforeAnyClickNothingHappens()
{
    const QString picture = Write(QStringLiteral("waiting.jpg"), PhotoOfPage());
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(picture);
        QVERIFY(ChooseFromImageMenu(dialog, kItem));
        // The command is posted; once the window has handled its events it has done nothing.
        QTest::qWait(100);
        QCOMPARE(dialog.Pictures().Count(), 1);
        QVERIFY(user.boxes().isEmpty());
        QCOMPARE(FilesIn(m_folder.path()), QStringList{QStringLiteral("waiting.jpg")});
    });
}

void TestScannerDlgStraighten::enhancedPictureIsWrittenAndPutNextToItsOriginal()
{
    const QString letter = m_folder.filePath(QStringLiteral("letter.jpg"));
    QVERIFY(WriteFile(letter, PhotoOfDocument()));
    const QString other = Write(QStringLiteral("other.jpg"), PhotoOfPage());
    // A file of the new picture's name is there already: it is kept, the new one numbered.
    const QString taken = m_folder.filePath(QStringLiteral("letter-增强.jpg"));
    QVERIFY(WriteFile(taken, QByteArray("someone else's")));
    const QByteArray original = ReadFileBytes(letter);
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(letter);
        dialog.AddPicture(other);
        ClickItem(dialog, 0);
        QVERIFY2(ChooseFromImageMenu(dialog, kEnhanceItem), "the image menu has no item 文档增强");
        QTRY_VERIFY2_WITH_TIMEOUT(dialog.Pictures().Count() == 3,
                                  "the enhanced picture never joined the strip", kMenuDeadlineMs);

        const QString enhanced = m_folder.filePath(QStringLiteral("letter-增强-2.jpg"));
        QCOMPARE(dialog.Pictures().At(0), letter);
        QCOMPARE(dialog.Pictures().At(1), enhanced);
        QCOMPARE(dialog.Pictures().At(2), other);
        QCOMPARE(ReadFileBytes(letter), original);
        QCOMPARE(ReadFileBytes(taken), QByteArray("someone else's"));
        QVERIFY(user.boxes().isEmpty());
        QCOMPARE(SelectedItems(dialog), QList<int>{1});
        auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        QVERIFY(!strip->item(1)->icon().isNull());
        QCOMPARE(strip->item(1)->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("letter-增强-2.jpg"));

        // The new picture: the photo's size, its paper whiter than the photo's; shown.
        const QImage written(enhanced, "JPEG");
        const QImage photo = QImage::fromData(original);
        QCOMPARE(written.size(), photo.size());
        QVERIFY2(MeanGrey(written) > MeanGrey(photo) + 30,
                 qPrintable(QStringLiteral("%1 against %2").arg(MeanGrey(written)).arg(MeanGrey(photo))));
        const QImage shown = dialog.control<platform::CPictureControl>(res::IDC_PREVIEW)->Picture();
        QVERIFY(!shown.isNull());
        QVERIFY(MeanGrey(shown) > MeanGrey(photo.scaled(shown.size())) + 30);

        // It is the current picture: enhancing again acts on it, and puts the result after it.
        QVERIFY(ChooseFromImageMenu(dialog, kEnhanceItem));
        QTRY_VERIFY2_WITH_TIMEOUT(dialog.Pictures().Count() == 4, "the second picture never joined the strip",
                                  kMenuDeadlineMs);
        QCOMPARE(dialog.Pictures().At(2), m_folder.filePath(QStringLiteral("letter-增强-2-增强.jpg")));
        QCOMPARE(dialog.Pictures().At(3), other);
        QCOMPARE(SelectedItems(dialog), QList<int>{2});
    });
}

void TestScannerDlgStraighten::enhancedPictureThatCantBeWrittenSaysSoAndLeavesNothing()
{
    const QString letter = m_folder.filePath(QStringLiteral("full.jpg"));
    QVERIFY(WriteFile(letter, PhotoOfDocument()));
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        dialog.AddPicture(letter);
        ClickItem(dialog, 0);
        {
            const CScopedFullDisk full(512);
            QVERIFY(ChooseFromImageMenu(dialog, kEnhanceItem));
            QTRY_VERIFY2_WITH_TIMEOUT(user.boxes().size() == 1, "no box said the picture wasn't written",
                                      kMenuDeadlineMs);
        }
        QCOMPARE(user.boxes().constFirst().request.text, QStringLiteral("增强图片无法保存。"));
        QCOMPARE(user.boxes().constFirst().request.caption, QStringLiteral("温馨提示"));
        QCOMPARE(dialog.Pictures().Count(), 1);
        QCOMPARE(FilesIn(m_folder.path()), QStringList{QStringLiteral("full.jpg")});
    });
}

QTEST_MAIN(TestScannerDlgStraighten)
#include "tst_ScannerDlgStraighten.moc"
