// The menus of the menu buttons and the command buttons' icons, reached by number: each
// menu one popup of two commands, each icon drawn at the size its artwork is made for.

#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QtTest>

// Each table-driven slot runs once per row of the _data slot that shares its name, and the rows
// carry the expected values, so a new menu or icon needs a row and no new code. The last two slots
// have no table and check fixed numbers.
class TestMenusAndIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuIsOnePopupOfItsCommands_data();
    void menuIsOnePopupOfItsCommands();
    void iconIsDrawnAtItsOwnSize_data();
    void iconIsDrawnAtItsOwnSize();
    void programIconHasTheDesktopsSizes();
    void missingNumbersAnswerNull();
};

void TestMenusAndIcons::menuIsOnePopupOfItsCommands_data()
{
    // The column names and types have to match the QFETCH lines of the test, since QFETCH looks
    // them up by name at run time. Commands and texts run in parallel: entry n of one belongs to
    // entry n of the other.
    QTest::addColumn<int>("menu");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("135") << res::IDR_FILE_MENU << QList<int>{32771, 32772, 32773, 32785}
                         << QStringList{QStringLiteral("导入文件"), QStringLiteral("导出文件"),
                                        QStringLiteral("导出PDF文件"), QStringLiteral("新建文档")};
    // A separator is an item of no command and no text.
    QTest::newRow("136") << res::IDR_IMAGE_MENU
                         << QList<int>{32775, 32776, 32779, 32780, 32786, 0, 32781, 32782, 32783, 32784}
                         << QStringList{QStringLiteral("左转90度"), QStringLiteral("右转90度"),
                                        QStringLiteral("拉直裁切"), QStringLiteral("文档增强"),
                                        QStringLiteral("书页拆分"), QString(),
                                        QStringLiteral("删除图片"), QStringLiteral("撤销删除"),
                                        QStringLiteral("前移"),     QStringLiteral("后移")};
    QTest::newRow("137") << res::IDR_EDIT_MENU << QList<int>{32777, 32778}
                         << QStringList{QStringLiteral("清空"), QStringLiteral("文件另存为")};
}

void TestMenusAndIcons::menuIsOnePopupOfItsCommands()
{
    QFETCH(int, menu);
    QFETCH(QList<int>, commands);
    QFETCH(QStringList, texts);
    const res::MenuTemplate* loaded = res::LoadMenu(menu);
    // A failed check leaves the slot at once, so this one guards the dereference below, and the
    // size check guards first().
    QVERIFY(loaded);
    QCOMPARE(loaded->items.size(), 1);
    const res::MenuItemTemplate& popup = loaded->items.first();
    QVERIFY(popup.IsSubmenu());
    QList<int> ids;
    QStringList shown;
    for (const res::MenuItemTemplate& item : popup.items) {
        QVERIFY(!item.IsSubmenu());
        ids << item.id;
        shown << item.text;
    }
    // Whole lists are compared, so a command that is missing, added or out of order fails the row.
    QCOMPARE(ids, commands);
    QCOMPARE(shown, texts);
}

void TestMenusAndIcons::iconIsDrawnAtItsOwnSize_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("size");
    QTest::newRow("128") << res::IDR_MAINFRAME << 16;
    QTest::newRow("133") << res::IDI_SCAN << 48;
    QTest::newRow("134") << res::IDI_RECOGNIZE << 48;
    QTest::newRow("137") << res::IDI_ROTATE_LEFT << 24;
    QTest::newRow("138") << res::IDI_ROTATE_RIGHT << 24;
    QTest::newRow("139") << res::IDI_CLEAR_TEXT << 24;
    QTest::newRow("140") << res::IDI_SAVE_TEXT << 24;
}

void TestMenusAndIcons::iconIsDrawnAtItsOwnSize()
{
    QFETCH(int, icon);
    QFETCH(int, size);
    const QImage image = res::LoadIconImage(icon);
    QCOMPARE(image.size(), QSize(size, size));
    // A drawing: see-through corners or edges, and something drawn in the middle.
    QVERIFY(image.hasAlphaChannel());
    // Two points are tried because the artwork may have a gap at its centre: for size 48 they are
    // (24, 24) and (24, 16).
    QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0 || qAlpha(image.pixel(size / 2, size / 3)) > 0);
    int transparent = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            transparent += qAlpha(image.pixel(x, y)) == 0;
    // Both bounds are needed: none transparent would be a filled square, all transparent an empty
    // picture. At size 16 the count must lie between 1 and 255.
    QVERIFY(transparent > 0);
    QVERIFY(transparent < size * size);
}

void TestMenusAndIcons::programIconHasTheDesktopsSizes()
{
    const QIcon icon = res::LoadIcon(res::IDR_MAINFRAME);
    // The order counts too, 16 before 48. LoadIconImage answers only the 16 pixel picture for the
    // same number.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(48, 48)}));
}

void TestMenusAndIcons::missingNumbersAnswerNull()
{
    QVERIFY(!res::LoadMenu(0));
    // 138 labels an icon row above, but asked for as a menu it has to answer null.
    QVERIFY(!res::LoadMenu(138));
    QVERIFY(res::LoadIconImage(4711).isNull());
    QVERIFY(res::LoadIcon(4711).isNull());
    // The counter-check: a dialog that exists does load.
    QVERIFY(res::LoadDialogTemplate(res::IDD_ABOUTBOX));
}

// Supplies main with the application object that QIcon's pixmaps need.
QTEST_MAIN(TestMenusAndIcons)
#include "tst_MenusAndIcons.moc"
