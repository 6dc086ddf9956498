// What the strip takes in: the endings the import accepts, letter case and all, and files
// dropped from a file manager, which are refused where the import dialog could not have
// chosen them (no file there, a name that is not UTF-8, a NUL in the path) with the same
// one box.

#include "ModalRun.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "res/ResourceIds.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kNotAPicture = QStringLiteral("请选择图片文件");
const QString kNoticeCaption = QStringLiteral("温馨提示");

// Files dragged from a file manager and dropped on the strip, as the window system
// delivers them: the URLs as they were sent.
void DropUrls(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

}  // namespace

class TestScannerDlgImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Each case opens the window on an empty strip, not on the one the last case kept.
    void init() { QFile::remove(StripStatePath()); }

    void importTakesTheFourEndingsExactly_data();
    void importTakesTheFourEndingsExactly();
    void dropRefusesWhatTheImportCouldNotChoose_data();
    void dropRefusesWhatTheImportCouldNotChoose();

private:
    QTemporaryDir m_dir;
};

void TestScannerDlgImport::importTakesTheFourEndingsExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow(".jpg") << QStringLiteral("a.jpg") << true;
    QTest::newRow(".JPG") << QStringLiteral("a.JPG") << true;
    QTest::newRow(".bmp") << QStringLiteral("a.bmp") << true;
    QTest::newRow(".BMP") << QStringLiteral("a.BMP") << true;
    QTest::newRow(".Jpg") << QStringLiteral("a.Jpg") << false;
    QTest::newRow(".jPG") << QStringLiteral("a.jPG") << false;
    QTest::newRow(".Bmp") << QStringLiteral("a.Bmp") << false;
    QTest::newRow(".jpeg") << QStringLiteral("a.jpeg") << false;
    QTest::newRow(".JPEG") << QStringLiteral("a.JPEG") << false;
    QTest::newRow(".png") << QStringLiteral("a.png") << false;
    QTest::newRow("no dot") << QStringLiteral("ajpg") << false;
    QTest::newRow(".jpg then more") << QStringLiteral("a.jpg.txt") << false;
}

void TestScannerDlgImport::importTakesTheFourEndingsExactly()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QString path = m_dir.filePath(name);
    QVERIFY(WriteFile(path, EncodeJpeg(ColourGrid(QSize(32, 24)))));
    RecordingModalSeam user;
    user.answerFileDialogsWithFiles({{path}});
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QTest::mouseClick(dialog.control(res::IDC_IMPORT), Qt::LeftButton);
        QCOMPARE(dialog.Pictures().Paths(), accepted ? QStringList{path} : QStringList{});
        QCOMPARE(user.boxes().size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(user.boxes().constFirst().request.text, kNotAPicture);
            QCOMPARE(user.boxes().constFirst().request.caption, kNoticeCaption);
        }
    });
}

void TestScannerDlgImport::dropRefusesWhatTheImportCouldNotChoose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("no file there") << QStringLiteral("missing");
    QTest::newRow("a name that is not UTF-8") << QStringLiteral("latin1");
    QTest::newRow("a NUL in the path, a picture before it") << QStringLiteral("nul");
    QTest::newRow("a link that names nothing") << QStringLiteral("dangling");
}

void TestScannerDlgImport::dropRefusesWhatTheImportCouldNotChoose()
{
    QFETCH(QString, how);
    const QString good = m_dir.filePath(QStringLiteral("good.jpg"));
    QVERIFY(WriteFile(good, EncodeJpeg(ColourGrid(QSize(32, 24)))));
    const QByteArray folder = QFile::encodeName(m_dir.path());
    QUrl bad;
    if (how == QStringLiteral("missing")) {
        bad = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.jpg")));
    } else if (how == QStringLiteral("latin1")) {
        // "página.jpg" as an old file system wrote it: á is the single byte E1.
        const QByteArray name = folder + "/p\xE1gina.jpg";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        bad = QUrl(QStringLiteral("file://") + QString::fromLatin1(folder.toPercentEncoding("/")) +
                       QStringLiteral("/p%E1gina.jpg"),
                   QUrl::StrictMode);
    } else if (how == QStringLiteral("nul")) {
        // Cut at the NUL, it would name the good picture: another file than the one dropped.
        bad = QUrl(QStringLiteral("file://") + QString::fromLatin1(folder.toPercentEncoding("/")) +
                       QStringLiteral("/good.jpg%00.jpg"),
                   QUrl::StrictMode);
    } else {
        const QString link = m_dir.filePath(QStringLiteral("dangling.jpg"));
        QFile::remove(link);
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere.jpg")), link));
        bad = QUrl::fromLocalFile(link);
    }
    QVERIFY2(bad.isValid() && bad.isLocalFile(), qPrintable(bad.errorString()));

    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        DropUrls(strip->viewport(), {QUrl::fromLocalFile(good), bad});
        QCOMPARE(dialog.Pictures().Paths(), QStringList{good});
        QCOMPARE(user.boxes().size(), 1);
        QCOMPARE(user.boxes().constFirst().request.text, kNotAPicture);
        // Onto the window, the bad one alone: refused with the same box, nothing added.
        DropUrls(&dialog, {bad});
        QCOMPARE(dialog.Pictures().Count(), 1);
        QCOMPARE(user.boxes().size(), 2);
    });
}

QTEST_MAIN(TestScannerDlgImport)
#include "tst_ScannerDlgImport.moc"
