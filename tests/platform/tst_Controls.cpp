// The stand-ins for the original common controls: the image list, the icon-view list and
// the stepping progress bar.

#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/PictureControl.h"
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
    void listNotifiesEveryLeftClickAfterTheSelection_data();
    void listNotifiesEveryLeftClickAfterTheSelection();
    void listNotifiesSpaceOnTheFocusedItemAsAClick();
    void pictureControlStretchesItsPictureOrShowsItsFrame();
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

void TestControls::listNotifiesEveryLeftClickAfterTheSelection_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onItem");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<int>("selectedWhenNotified");  // the first selected item, or -1
    QTest::newRow("left click on an item") << int(Qt::LeftButton) << int(Qt::NoModifier) << true << 1 << 1;
    QTest::newRow("Ctrl+click on an item")
        << int(Qt::LeftButton) << int(Qt::ControlModifier) << true << 1 << 0;
    QTest::newRow("left click on empty space")
        << int(Qt::LeftButton) << int(Qt::NoModifier) << false << 1 << -1;
    QTest::newRow("right click on an item") << int(Qt::RightButton) << int(Qt::NoModifier) << true << 0 << -2;
}

void TestControls::listNotifiesEveryLeftClickAfterTheSelection()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, onItem);
    QFETCH(int, notifications);
    QFETCH(int, selectedWhenNotified);
    CImageList images(QSize(45, 37));
    CListView list;
    list.SetImageList(&images);
    list.resize(300, 200);
    for (int i = 0; i < 3; ++i)
        list.InsertItem(i, QString(), i);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.item(0)->setSelected(true);
    int notified = 0;
    int selected = -2;
    QObject::connect(&list, &CListView::NotifyClick, [&] {
        ++notified;
        selected = list.GetNextSelectedItem();
    });

    const QPoint at = onItem ? list.visualItemRect(list.item(1)).center()
                             : QPoint(list.viewport()->width() - 3, list.viewport()->height() - 3);
    QTest::mouseClick(list.viewport(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), at);
    QTest::keyClick(&list, Qt::Key_Right);  // keys never notify

    QCOMPARE(notified, notifications);
    QCOMPARE(selected, selectedWhenNotified);
}

void TestControls::listNotifiesSpaceOnTheFocusedItemAsAClick()
{
    CImageList images(QSize(45, 37));
    CListView list;
    list.SetImageList(&images);
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    QList<int> selectedWhenNotified;
    QObject::connect(&list, &CListView::NotifyClick,
                     [&] { selectedWhenNotified << list.GetNextSelectedItem(); });
    QTest::keyClick(&list, Qt::Key_Space);  // an empty list: nothing to click
    QVERIFY(selectedWhenNotified.isEmpty());

    for (int i = 0; i < 3; ++i)
        list.InsertItem(i, QString(), i);
    list.setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(&list, Qt::Key_Right);
    QTest::keyClick(&list, Qt::Key_Right);
    QVERIFY(selectedWhenNotified.isEmpty());  // moving is no click
    QTest::keyClick(&list, Qt::Key_Space);
    QCOMPARE(selectedWhenNotified, QList<int>{2});
    // Ctrl+Space adds the focused item to the selection, as Ctrl+click does.
    QTest::keyClick(&list, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(selectedWhenNotified, (QList<int>{2, 1}));
    QVERIFY(list.item(2)->isSelected());
}

void TestControls::pictureControlStretchesItsPictureOrShowsItsFrame()
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::green));
    CPictureControl control(&window);
    control.setGeometry(10, 10, 120, 60);
    window.resize(200, 100);
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 40; ++y) {
        for (int x = 20; x < 40; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    }

    QCOMPARE(control.PixelSize(), QSize(120, 60));
    QCOMPARE(window.grab().toImage().pixelColor(70, 40), QColor(Qt::green));  // only the frame
    control.SetPicture(picture);
    const QImage shown = window.grab().toImage();
    // Stretched over the whole control, frame included: left half red, right half blue.
    QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(40, 40), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(100, 40), QColor(Qt::blue));
    QCOMPARE(shown.pixelColor(129, 69), QColor(Qt::blue));
    QCOMPARE(shown.pixelColor(135, 40), QColor(Qt::green));
    control.SetPicture(QImage());
    QCOMPARE(window.grab().toImage().pixelColor(70, 40), QColor(Qt::green));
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
