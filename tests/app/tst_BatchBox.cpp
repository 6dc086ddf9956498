// The box at the end of a batch that names every picture that failed stays within the
// screen however many failed: the first ones are listed, the rest counted.

#include "ModalRun.h"

#include "app/BoxList.h"
#include "app/ScannerDlg.h"
#include "library/CapturePaths.h"
#include "platform/ListView.h"
#include "res/ResourceIds.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Has to exceed kMostBoxLines, or the box would have no closing line that counts the rest.
constexpr int kFailing = 300;

}  // namespace

class TestBatchBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boxOfManyFailuresFitsTheScreen();
};

void TestBatchBox::boxOfManyFailuresFitsTheScreen()
{
    QFile::remove(StripStatePath());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CScannerDlg dialog;
    // Stays -1 if no message box opens, so the check for a height above 0 fails instead of passing
    // unmeasured.
    int boxHeight = -1;
    int screenHeight = -1;
    QString text;
    RunModal(dialog, [&] {
        QList<int> all;
        for (int i = 0; i < kFailing; ++i) {
            // Padded to three digits, so 7 becomes 007.jpg and name order equals the order of
            // adding for all 300.
            const QString path = folder.filePath(QStringLiteral("%1.jpg").arg(i, 3, 10, QChar(u'0')));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
            dialog.AddPicture(path);
            all << i;
        }
        dialog.control<platform::CListView>(res::IDC_PICTURE_LIST)->SelectItems(all);
        // Set up before the click, because the click does not return while the box runs modally;
        // accept() lets it go on.
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            // The frame counts too: a title bar pushed off the screen would also be a box too
            // tall.
            boxHeight = box->frameGeometry().height();
            screenHeight = box->screen()->availableGeometry().height();
            text = box->text();
            box->accept();
        });
        QTest::mouseClick(dialog.control(res::IDC_ROTATE_RIGHT), Qt::LeftButton);
    });
    QVERIFY(boxHeight > 0);
    QVERIFY2(boxHeight <= screenHeight,
             qPrintable(QStringLiteral("%1 > %2").arg(boxHeight).arg(screenHeight)));
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("这些图片无法旋转："));
    // The heading, the listed pictures, then the line with the count: with a limit of 20 that
    // makes 22 lines, the last counting 280.
    QCOMPARE(lines.size(), 1 + kMostBoxLines + 1);
    // Only the line's start is compared, so more text may follow the path.
    QVERIFY(lines.at(1).startsWith(folder.filePath(QStringLiteral("000.jpg"))));
    QCOMPARE(lines.last(), QStringLiteral("……以及另外 %1 张图片").arg(kFailing - kMostBoxLines));
}

QTEST_MAIN(TestBatchBox)
#include "tst_BatchBox.moc"
