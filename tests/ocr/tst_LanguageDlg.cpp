// The language dialog as a user meets it: its window, the choice it opens with, how it is
// confirmed or cancelled, and its background under the radio buttons' texts.

#include "ModalRun.h"

#include "ocr/LanguageDlg.h"
#include "ocr/OcrRun.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

const QColor kBackground(128, 176, 216);

QRadioButton* Radio(const CLanguageDlg& dialog, int id)
{
    return dialog.control<QRadioButton>(id);
}

// Which of the three is checked: 0, 1, 2, or -1 when none is (and -2 when more are).
int Checked(const CLanguageDlg& dialog)
{
    int checked = -1;
    const int ids[] = {res::IDC_SIMPLIFIED_CHINESE, res::IDC_TRADITIONAL_CHINESE, res::IDC_ENGLISH};
    for (int i = 0; i < 3; ++i) {
        if (Radio(dialog, ids[i])->isChecked())
            checked = checked == -1 ? i : -2;
    }
    return checked;
}

}  // namespace

class TestLanguageDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensAsASmallFixedDialog();
    void opensWithSimplifiedChineseEveryTime();
    void endsWith_data();
    void endsWith();
    void keyboardReachesAndMovesTheChoice();
    void radioTextsLieOverTheBackground();
    void isOwnedByTheMainWindow();
};

void TestLanguageDlg::opensAsASmallFixedDialog()
{
    CLanguageDlg dialog;
    RunModal(dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("请选择语言"));
        // 128 × 120 units of "System" 10 (8 × 16 px a base cell); no sizing border.
        QCOMPARE(dialog.size(), QSize(256, 240));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(Radio(dialog, res::IDC_SIMPLIFIED_CHINESE)->text(), QStringLiteral("简体中文"));
        QCOMPARE(Radio(dialog, res::IDC_TRADITIONAL_CHINESE)->text(), QStringLiteral("繁体中文"));
        QCOMPARE(Radio(dialog, res::IDC_ENGLISH)->text(), QStringLiteral("英文"));
        QCOMPARE(Radio(dialog, res::IDC_ENGLISH)->geometry(), QRect(68, 136, 78, 28));
        auto* ok = dialog.control<QPushButton>(platform::IDC_OK);
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->geometry(), QRect(26, 198, 100, 28));
        QCOMPARE(dialog.control<QPushButton>(platform::IDC_CANCEL)->text(), QStringLiteral("取消"));
        QVERIFY(!dialog.control<QPushButton>(platform::IDC_CANCEL)->isDefault());
    });
}

void TestLanguageDlg::opensWithSimplifiedChineseEveryTime()
{
    for (int run = 0; run < 2; ++run) {
        CLanguageDlg dialog;
        int openedWith = -3;
        const int result = RunModal(dialog, [&] {
            openedWith = Checked(dialog);
            QTest::mouseClick(Radio(dialog, res::IDC_ENGLISH), Qt::LeftButton);
            QCOMPARE(Checked(dialog), 2);
            QTest::mouseClick(dialog.control(platform::IDC_OK), Qt::LeftButton);
        });
        QCOMPARE(openedWith, 0);
        QCOMPARE(result, int(platform::IDC_OK));
        QCOMPARE(dialog.m_nLanguage, int(kEnglish));
    }
}

void TestLanguageDlg::endsWith_data()
{
    QTest::addColumn<int>("choose");  // radio to click first; 0: none
    QTest::addColumn<int>("key");     // key to press; 0: click `button` instead
    QTest::addColumn<int>("button");  // -1: the close box
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("language");
    QTest::newRow("Enter at once") << 0 << int(Qt::Key_Return) << 0 << int(platform::IDC_OK)
                                   << int(kSimplifiedChinese);
    QTest::newRow("Traditional, Enter") << int(res::IDC_TRADITIONAL_CHINESE) << int(Qt::Key_Enter) << 0
                                        << int(platform::IDC_OK) << int(kTraditionalChinese);
    QTest::newRow("English, OK") << int(res::IDC_ENGLISH) << 0 << int(platform::IDC_OK)
                                 << int(platform::IDC_OK) << int(kEnglish);
    QTest::newRow("English, Cancel") << int(res::IDC_ENGLISH) << 0 << int(platform::IDC_CANCEL)
                                     << int(platform::IDC_CANCEL) << int(kSimplifiedChinese);
    QTest::newRow("English, Esc") << int(res::IDC_ENGLISH) << int(Qt::Key_Escape) << 0
                                  << int(platform::IDC_CANCEL) << int(kSimplifiedChinese);
    QTest::newRow("English, close box")
        << int(res::IDC_ENGLISH) << 0 << -1 << int(platform::IDC_CANCEL) << int(kSimplifiedChinese);
}

void TestLanguageDlg::endsWith()
{
    QFETCH(int, choose);
    QFETCH(int, key);
    QFETCH(int, button);
    QFETCH(int, result);
    QFETCH(int, language);
    CLanguageDlg dialog;
    const int ended = RunModal(dialog, [&] {
        if (choose)
            QTest::mouseClick(dialog.control(choose), Qt::LeftButton);
        if (key)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                            Qt::Key(key));
        else if (button == -1)
            dialog.close();
        else
            QTest::mouseClick(dialog.control(button), Qt::LeftButton);
    });
    QCOMPARE(ended, result);
    // After Cancel the caller ignores the member; it then still holds what it opened with.
    QCOMPARE(dialog.m_nLanguage, language);
}

void TestLanguageDlg::keyboardReachesAndMovesTheChoice()
{
    CLanguageDlg dialog;
    const int ended = RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const auto focused = [] { return QApplication::focusWidget(); };
        // Tab goes round 确定 and 取消 to the group, where it stops on the checked choice.
        QWidget* reached = focused();
        for (int press = 0; press < 3 && !qobject_cast<QRadioButton*>(reached); ++press) {
            QTest::keyClick(reached ? reached : &dialog, Qt::Key_Tab);
            reached = focused();
        }
        QCOMPARE(reached, Radio(dialog, res::IDC_SIMPLIFIED_CHINESE));
        // The arrows move the focus and the choice together, round from the last to the first.
        const struct {
            Qt::Key key;
            int choice;
        } steps[] = {
            {Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Down, 0}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1}};
        const int ids[] = {res::IDC_SIMPLIFIED_CHINESE, res::IDC_TRADITIONAL_CHINESE, res::IDC_ENGLISH};
        for (const auto& step : steps) {
            QTest::keyClick(focused(), step.key);
            QCOMPARE(focused(), Radio(dialog, ids[step.choice]));
            QCOMPARE(Checked(dialog), step.choice);
        }
        // Ctrl or Alt with an arrow is another key (the window's, a desktop's): the focus and
        // the choice stay.
        for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier}) {
            for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left}) {
                QTest::keyClick(focused(), key, modifier);
                QCOMPARE(focused(), Radio(dialog, res::IDC_TRADITIONAL_CHINESE));
                QCOMPARE(Checked(dialog), 1);
            }
        }
        // Tab leaves the group; back-tab comes back to the choice that was made.
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), dialog.control(platform::IDC_OK));
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), Radio(dialog, res::IDC_TRADITIONAL_CHINESE));
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    QCOMPARE(ended, int(platform::IDC_OK));
    QCOMPARE(dialog.m_nLanguage, int(kTraditionalChinese));
}

void TestLanguageDlg::radioTextsLieOverTheBackground()
{
    CLanguageDlg dialog;
    RunModal(dialog, [&] {
        const QImage shown = dialog.grab().toImage();
        QCOMPARE(shown.pixelColor(4, 4), kBackground);
        QCOMPARE(shown.pixelColor(shown.width() - 4, shown.height() / 2), kBackground);
        // The right end of each radio button's place holds neither its mark nor its text.
        for (int id : {res::IDC_SIMPLIFIED_CHINESE, res::IDC_TRADITIONAL_CHINESE, res::IDC_ENGLISH}) {
            const QRect place = dialog.control(id)->geometry();
            QCOMPARE(shown.pixelColor(place.right() - 1, place.center().y()), kBackground);
        }
        // The text itself is drawn: some pixel of its place is not the background.
        const QRect text = dialog.control(res::IDC_SIMPLIFIED_CHINESE)->geometry();
        bool drawn = false;
        for (int x = text.left(); x <= text.right() && !drawn; ++x)
            drawn = shown.pixelColor(x, text.center().y()) != kBackground;
        QVERIFY(drawn);
    });
}

void TestLanguageDlg::isOwnedByTheMainWindow()
{
    QDialog mainWindow;
    mainWindow.show();
    platform::SetMainWindow(&mainWindow);
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    CLanguageDlg dialog;
    RunModal(dialog, [&] {
        QCOMPARE(dialog.parentWidget(), &mainWindow);
        QVERIFY(dialog.isWindow());
        QVERIFY(dialog.isModal());
    });
}

QTEST_MAIN(TestLanguageDlg)
#include "tst_LanguageDlg.moc"
