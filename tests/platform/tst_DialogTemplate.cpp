// Dialog units become pixels of the template's font, each value on its own.

#include "platform/DialogTemplate.h"

#include <QtTest>

using namespace platform;

// Passes rectangles in dialog units, with one of two fonts, to DialogUnitsToPixels and compares
// the pixels with those of each data row.
class TestDialogTemplate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void convertsUnits_data();
    void convertsUnits();
};

void TestDialogTemplate::convertsUnits_data()
{
    QTest::addColumn<bool>("system");  // "System" 10, else "宋体" 9
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("main window, 宋体") << false << QRect(0, 0, 664, 317) << QRect(0, 0, 996, 476);
    // The width is rounded by itself, not taken from rounded edges: 63 units make 94.5, so 95,
    // while edges at 5 and 99 would leave 94.
    QTest::newRow("half units round up") << false << QRect(3, 1, 63, 51) << QRect(5, 2, 95, 77);
    QTest::newRow("text box") << false << QRect(3, 206, 463, 110) << QRect(5, 309, 695, 165);
    QTest::newRow("System") << true << QRect(3, 1, 63, 51) << QRect(6, 2, 126, 102);
    QTest::newRow("zero") << true << QRect(0, 0, 0, 0) << QRect(0, 0, 0, 0);
}

void TestDialogTemplate::convertsUnits()
{
    QFETCH(bool, system);
    QFETCH(QRect, units);
    QFETCH(QRect, pixels);
    QCOMPARE(DialogUnitsToPixels(units, system ? System10() : SongTi9()), pixels);
}

// No application object exists here, so the conversion must not need Qt's font metrics.
QTEST_APPLESS_MAIN(TestDialogTemplate)
#include "tst_DialogTemplate.moc"
