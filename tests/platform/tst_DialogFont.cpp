// A template's font as the windows draw it: only the families the desktop has are asked
// for, in the template's order, and all of them when it has none.

#include "platform/DialogFont.h"

#include <QFontDatabase>
#include <QtTest>

using namespace platform;

namespace {

// Families no desktop has.
const QString kMissing = QStringLiteral("No Such Family 7f3a");
const QString kAlsoMissing = QStringLiteral("No Such Family 91c2");
// Installed with the program's packages.
const QString kSerif = QStringLiteral("Noto Serif CJK SC");
const QString kSans = QStringLiteral("Noto Sans CJK SC");

}  // namespace

class TestDialogFont : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QStringList installed = QFontDatabase::families();
        QVERIFY2(installed.contains(kSerif) && installed.contains(kSans), "the CJK fonts are installed");
        QVERIFY(!installed.contains(kMissing) && !installed.contains(kAlsoMissing));
    }

    void asksForTheFamiliesTheDesktopHas_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("a missing one first") << QStringList{kMissing, kSerif} << QStringList{kSerif};
        QTest::newRow("a missing one between")
            << QStringList{kSans, kMissing, kSerif} << QStringList{kSans, kSerif};
        QTest::newRow("all there, order kept") << QStringList{kSans, kSerif} << QStringList{kSans, kSerif};
        QTest::newRow("none there: all asked for")
            << QStringList{kMissing, kAlsoMissing} << QStringList{kMissing, kAlsoMissing};
    }

    void asksForTheFamiliesTheDesktopHas()
    {
        QFETCH(QStringList, families);
        QFETCH(QStringList, asked);
        const QFont font = DialogFontOf({families, 9, QSize(6, 12)});
        QCOMPARE(font.families(), asked);
        QCOMPARE(font.pointSize(), 9);
    }

    // The main window's font: 宋体 where the desktop has it, else the serif CJK face, which
    // is the face Qt drew the captions in either way.
    void mainWindowFontDrawsInTheSameFace()
    {
        const DialogFont songTi = SongTi9();
        QFont asTemplate;
        asTemplate.setFamilies(songTi.families);
        asTemplate.setPointSize(songTi.pointSize);
        const QFont asked = DialogFontOf(songTi);
        QCOMPARE(QFontInfo(asked).family(), QFontInfo(asTemplate).family());
        QCOMPARE(asked.pointSize(), songTi.pointSize);
    }
};

QTEST_MAIN(TestDialogFont)
#include "tst_DialogFont.moc"
