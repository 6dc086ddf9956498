// The stand-ins for the original common controls: the image list, the icon-view list and
// the stepping progress bar.

#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/ProgressBar.h"

#include <QtTest>

using namespace platform;

namespace {

QPixmap Solid(QColor colour)
{
    QPixmap pixmap(45, 37);
    pixmap.fill(colour);
    return pixmap;
}

}  // namespace

class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imageListKeepsEveryImageAtItsOwnIndex();
    void listItemsShowTheirOwnImages();
    void progressStepsAndWrapsPastItsMaximum_data();
    void progressStepsAndWrapsPastItsMaximum();
};

void TestControls::imageListKeepsEveryImageAtItsOwnIndex()
{
    CImageList images(QSize(45, 37));
    QCOMPARE(images.Set(0, Solid(Qt::red)), 0);
    QCOMPARE(images.Set(2, Solid(Qt::blue)), 2);  // image 1 could not be made
    QCOMPARE(images.Count(), 3);
    QCOMPARE(images.Image(0).toImage().pixelColor(1, 1), QColor(Qt::red));
    QVERIFY(images.Image(1).isNull());
    QCOMPARE(images.Image(2).toImage().pixelColor(1, 1), QColor(Qt::blue));
    QVERIFY(images.Image(3).isNull());
    QVERIFY(images.Image(-1).isNull());
    QCOMPARE(images.Set(-1, Solid(Qt::green)), -1);
}

void TestControls::listItemsShowTheirOwnImages()
{
    CImageList images(QSize(45, 37));
    images.Set(0, Solid(Qt::red));
    images.Set(2, Solid(Qt::blue));
    CListView list;
    list.SetImageList(&images);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(list.InsertItem(i, QString(), i), i);
    QCOMPARE(list.InsertItem(7, QString(), 7), -1);

    QCOMPARE(list.count(), 3);
    QCOMPARE(list.iconSize(), QSize(45, 37));
    QCOMPARE(list.item(0)->icon().pixmap(45, 37).toImage().pixelColor(5, 5), QColor(Qt::red));
    QVERIFY(list.item(1)->icon().isNull());
    QCOMPARE(list.item(2)->icon().pixmap(45, 37).toImage().pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(list.GetNextSelectedItem(), -1);
    list.item(2)->setSelected(true);
    list.item(1)->setSelected(true);
    QCOMPARE(list.GetNextSelectedItem(), 1);
    QCOMPARE(list.GetNextSelectedItem(1), 2);
    QCOMPARE(list.GetNextSelectedItem(2), -1);
}

void TestControls::progressStepsAndWrapsPastItsMaximum_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("position");
    QTest::newRow("within the range") << 0 << 100 << 10 << 3 << 30;
    QTest::newRow("reaching the maximum") << 0 << 100 << 10 << 10 << 100;
    QTest::newRow("past the maximum starts over") << 0 << 100 << 10 << 11 << 10;
    QTest::newRow("range not from zero") << 20 << 50 << 7 << 5 << 25;  // 55 wraps to 20 + (55 - 20) % 30
}

void TestControls::progressStepsAndWrapsPastItsMaximum()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, step);
    QFETCH(int, steps);
    QFETCH(int, position);
    CProgressBar bar;
    bar.SetRange(lower, upper);
    bar.SetPos(lower);
    bar.SetStep(step);
    for (int i = 0; i < steps; ++i)
        bar.StepIt();
    QCOMPARE(bar.value(), position);
}

QTEST_MAIN(TestControls)
#include "tst_Controls.moc"
