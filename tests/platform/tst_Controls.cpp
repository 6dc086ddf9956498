// The stand-ins for the original common controls: the image list, the icon-view list and
// the stepping progress bar.

#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/PictureControl.h"
#include "platform/ProgressBar.h"

#include <QScreen>
#include <QScrollBar>
#include <QtTest>

using namespace platform;

namespace {

QPixmap Solid(QColor colour)
{
    QPixmap pixmap(45, 37);
    pixmap.fill(colour);
    return pixmap;
}

// A picture of its own for every item: a colour from its number, and a diagonal, so a
// thumbnail drawn at another item's place or cut short differs.
QPixmap Numbered(int number)
{
    QImage image(45, 37, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number * 47) % 360, 160 + number % 96, 255 - number % 64));
    for (int x = 0; x < 37; ++x)
        image.setPixel(x, x, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

QImage Picture(const CImageList& images, int index)
{
    return images.Image(index).toImage().convertToFormat(QImage::Format_RGB32);
}

// What the screen shows of the widget: the window's own pixels, not a fresh rendering.
QImage OnScreen(QWidget& widget)
{
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return widget.screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Where in its place the first item's picture is drawn (the style decides the margins):
// every other item must show its own picture at the same spot of its own place.
QPoint PictureOffset(const QImage& shown, const CListView& list, const QImage& picture)
{
    const QRect place = list.visualItemRect(list.item(0)).translated(list.viewport()->geometry().topLeft());
    for (int dy = 0; dy + picture.height() <= place.height(); ++dy) {
        for (int dx = 0; dx + picture.width() <= place.width(); ++dx) {
            if (shown.copy(QRect(place.topLeft() + QPoint(dx, dy), picture.size())) == picture)
                return QPoint(dx, dy);
        }
    }
    return QPoint(-1, -1);
}

}  // namespace

class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imageListKeepsEveryImageAtItsOwnIndex();
    void listItemsShowTheirOwnImages();
    void listShowsEveryThumbnailAsItIsAdded();
    void listSelectsOnlyWhereItemsAre();
    void listNotifiesEveryLeftClickAfterTheSelection_data();
    void listNotifiesEveryLeftClickAfterTheSelection();
    void listNotifiesSpaceOnTheFocusedItemAsAClick();
    void listKeysAndShiftClickFollowTheGrid();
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

// Items are added one at a time with the window running, as pictures arrive; each add
// repaints only the new item's place, so what the screen shows must still be the whole strip
// as a fresh paint draws it: every picture at its own place, empty places white.
void TestControls::listShowsEveryThumbnailAsItIsAdded()
{
    constexpr int kItems = 30;
    constexpr int kWithout = 7;  // this one's picture could not be made
    CImageList images(QSize(45, 37));
    CListView list;
    list.SetImageList(&images);
    list.SetBkColor(Qt::white);
    list.resize(294, 234);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    for (int i = 0; i < kItems; ++i) {
        if (i != kWithout)
            images.Set(i, Numbered(i));
        list.InsertItem(i, QString(), i);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QPoint offsetInPlace;
    for (const int scrolled : {0, 1}) {
        if (scrolled) {
            list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        const QImage shown = OnScreen(list);
        QCOMPARE(shown, list.grab().toImage().convertToFormat(QImage::Format_RGB32));
        const QPoint offset = scrolled ? offsetInPlace : PictureOffset(shown, list, Picture(images, 0));
        QVERIFY(offset.x() >= 0);
        offsetInPlace = offset;
        int seen = 0;
        for (int i = 0; i < kItems; ++i) {
            const QRect picture(list.visualItemRect(list.item(i)).topLeft() + offset, list.iconSize());
            if (!list.viewport()->rect().contains(picture))
                continue;
            ++seen;
            const QImage drawn = shown.copy(picture.translated(list.viewport()->geometry().topLeft()));
            if (i == kWithout) {
                QImage white(drawn.size(), QImage::Format_RGB32);
                white.fill(Qt::white);
                QCOMPARE(drawn, white);
            } else {
                QVERIFY2(drawn == Picture(images, i),
                         qPrintable(QStringLiteral("item %1 (scrolled: %2)").arg(i).arg(scrolled)));
            }
        }
        QVERIFY2(seen >= 12, qPrintable(QString::number(seen)));
    }
}

// Each item stands centred in its cell of the grid: a click beside it, in the rest of its
// cell, is a click on empty space, and a band drawn with the mouse takes only the items it
// touches.
void TestControls::listSelectsOnlyWhereItemsAre()
{
    CImageList images(QSize(45, 37));
    CListView list;
    list.SetImageList(&images);
    list.resize(294, 234);
    for (int i = 0; i < 12; ++i) {
        images.Set(i, Solid(Qt::red));
        list.InsertItem(i, QString(), i);
    }
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QWidget* area = list.viewport();
    const QRect first = list.visualItemRect(list.item(0));
    const QRect second = list.visualItemRect(list.item(1));
    QCOMPARE(first.size(), QSize(first.width(), list.gridSize().height()));
    QVERIFY(first.left() > 0);
    QVERIFY(second.left() - first.right() > 1);

    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, first.center());
    QCOMPARE(list.GetNextSelectedItem(), 0);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(first.left() - 1, first.center().y()));
    QCOMPARE(list.GetNextSelectedItem(), -1);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(first.right() + 2, first.center().y()));
    QCOMPARE(list.GetNextSelectedItem(), -1);

    // From the gap after the first item down through the second column: items 1 and 5 only.
    const QPoint from(first.right() + 2, 2);
    const QPoint to(second.center().x(), list.visualItemRect(list.item(4)).center().y());
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(area, (from + to) / 2);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
    QList<int> selected;
    for (int i = list.GetNextSelectedItem(); i >= 0; i = list.GetNextSelectedItem(i))
        selected << i;
    QCOMPARE(selected, QList<int>({1, 5}));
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

// Left and Right run through the items' order across the rows, Up and Down through the
// grid's rows, stopping at its edges (a column with no item in the last row included), a
// page by the lines shown; Shift+click takes every item in order between
// the first click and the second.
void TestControls::listKeysAndShiftClickFollowTheGrid()
{
    constexpr int kItems = 14;
    CImageList images(QSize(45, 37));
    CListView list;
    list.SetImageList(&images);
    list.resize(294, 234);
    for (int i = 0; i < kItems; ++i)
        list.InsertItem(i, QString(), i);
    list.show();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    int columns = 1;
    while (list.visualItemRect(list.item(columns)).top() == list.visualItemRect(list.item(0)).top())
        ++columns;
    QVERIFY2(columns >= 3 && kItems % columns != 0 && kItems / columns >= 2,
             qPrintable(QString::number(columns)));
    const int lastInFirstColumn = (kItems - 1) / columns * columns;
    const int lastColumn = columns - 1;
    const int underTheEmptyPlace = lastInFirstColumn - 1;  // its column has no item in the last row

    struct SStep {
        int from;
        Qt::Key key;
        int to;
    };
    const SStep steps[] = {
        {0, Qt::Key_Down, columns},
        {columns, Qt::Key_Up, 0},
        {0, Qt::Key_Up, 0},
        {0, Qt::Key_Left, 0},
        {columns, Qt::Key_Left, columns - 1},
        {lastColumn, Qt::Key_Right, columns},
        {lastColumn - 1, Qt::Key_Right, lastColumn},
        {underTheEmptyPlace, Qt::Key_Down, underTheEmptyPlace},
        {kItems - 1, Qt::Key_Right, kItems - 1},
        {lastInFirstColumn, Qt::Key_Down, lastInFirstColumn},
        {1, Qt::Key_End, kItems - 1},
        {kItems - 1, Qt::Key_Home, 0},
        {1, Qt::Key_PageDown, kItems - 1},  // the viewport shows every line
        {kItems - 1, Qt::Key_PageUp, 1},
    };
    for (const SStep& step : steps) {
        list.setCurrentRow(step.from, QItemSelectionModel::NoUpdate);
        QTest::keyClick(&list, step.key);
        QVERIFY2(list.currentRow() == step.to, qPrintable(QStringLiteral("from %1 with key %2: %3, not %4")
                                                              .arg(step.from)
                                                              .arg(step.key, 0, 16)
                                                              .arg(list.currentRow())
                                                              .arg(step.to)));
    }

    QWidget* area = list.viewport();
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(2)).center());
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier,
                      list.visualItemRect(list.item(columns + 1)).center());
    QList<int> selected;
    for (int i = list.GetNextSelectedItem(); i >= 0; i = list.GetNextSelectedItem(i))
        selected << i;
    QList<int> range;
    for (int i = 2; i <= columns + 1; ++i)
        range << i;
    QCOMPARE(selected, range);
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
