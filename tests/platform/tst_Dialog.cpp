// A dialog built from a template: its controls, found by ID in template order; button
// clicks at once and posted commands later, both through the window's own table; the keys
// that end it, and which button is the default as the focus moves.

#include "ModalRun.h"

#include "platform/Dialog.h"
#include "platform/EditBox.h"
#include "platform/ListView.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace platform;

namespace {

constexpr int kRun = 10;
constexpr int kList = 11;
constexpr int kText = 12;
constexpr int kFrame = 13;
constexpr int kDefault = 14;
// No control in any template here carries this ID, so its command can arrive only through
// PostCommand.
constexpr int kMenuItem = 32771;

// Shown and Hidden both add the default button; they differ only in whether it carries CS_VISIBLE.
// None leaves it out, so the template has no default button at all.
enum class EDefaultButton { None, Shown, Hidden };

// Template units come out as pixels times 1.5 with this font, which is where the tests get their
// numbers: the 200 by 100 size here is expected as 300 by 150.
DialogTemplate SmallTemplate(EDefaultButton defaultButton = EDefaultButton::None)
{
    DialogTemplate t;
    t.id = 1;
    t.caption = QStringLiteral("小窗口");
    t.font = SongTi9();
    t.size = QSize(200, 100);
    t.styles = WS_CAPTION | WS_SYSMENU;
    // The order matters twice: it is the expected tab order, and some tests overwrite controls[0]
    // to put another kind of control under kRun. kFrame has neither CS_VISIBLE nor CS_TABSTOP, so
    // it is built but not shown and stays out of the tab order.
    t.controls = {
        {kRun, ControlKind::PushButton, CS_VISIBLE | CS_TABSTOP, QStringLiteral("运行"), QRect(4, 4, 40, 14)},
        {kList, ControlKind::ListView, CS_VISIBLE | CS_TABSTOP | CS_BORDER, {}, QRect(4, 20, 80, 60)},
        {kText,
         ControlKind::Edit,
         CS_VISIBLE | CS_TABSTOP | CS_MULTILINE | CS_READONLY | CS_WANTRETURN,
         {},
         QRect(90, 20, 100, 60)},
        {kFrame, ControlKind::Static, CS_ETCHEDFRAME, {}, QRect(4, 84, 20, 10)},
    };
    if (defaultButton != EDefaultButton::None) {
        const unsigned shown = defaultButton == EDefaultButton::Shown ? unsigned(CS_VISIBLE) : 0u;
        // Appended last, so the indexes and tab order of the four controls above stay as they are.
        // The hidden variant keeps CS_TABSTOP and CS_DEFPUSHBUTTON, so visibility is the one thing
        // that can make Enter treat it differently.
        t.controls.push_back({kDefault, ControlKind::PushButton, shown | CS_TABSTOP | CS_DEFPUSHBUTTON,
                              QStringLiteral("确定"), QRect(150, 4, 40, 14)});
    }
    return t;
}

// Records what reaches the window instead of acting on it. None of its handlers ends the dialog,
// so a test can press buttons and go on checking the open window.
class CSmallDlg : public CDialog {
public:
    // The template is passed by pointer. The tests declare it before the dialog, so it is
    // destroyed after the dialog that refers to it.
    explicit CSmallDlg(const DialogTemplate* t) : CDialog(t) {}

    // One word for each handled event, in order. "init" comes first, so last() has something to
    // return as soon as the dialog has been initialised.
    QStringList handled;

protected:
    bool OnInitDialog() override
    {
        handled << QStringLiteral("init");
        return true;
    }
    bool OnCommand(int id) override
    {
        // The window's own table comes first; an ID without an entry, such as 4242 in the posted
        // command test, goes on to the base class.
        if (DispatchCommand<CSmallDlg>(this, kCommands, id))
            return true;
        return CDialog::OnCommand(id);
    }

private:
    void OnRun() { handled << QStringLiteral("run"); }
    void OnMenuItem() { handled << QStringLiteral("menu"); }
    void OnDefault() { handled << QStringLiteral("default"); }

    // The kRun entry also serves the check box and the combo box that some tests put under that
    // ID, so "run" in the log means a command from kRun, whatever the control is.
    static constexpr CommandEntry<CSmallDlg> kCommands[] = {
        {kRun, &CSmallDlg::OnRun},
        {kDefault, &CSmallDlg::OnDefault},
        {kMenuItem, &CSmallDlg::OnMenuItem},
    };
};

}  // namespace

// Qt Test calls the private slots in the order declared and runs a slot once for each row of its
// _data partner. Templates and dialogs are locals of the slots, so no test depends on what another
// left behind.
class TestDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheTemplatesControls();
    void windowMakesItsOwnControlsAndIcons();
    void withoutTemplateDoesNotRun();
    void buttonCommandsAreHandledAtOnceMenuCommandsLater();
    void checkBoxTurnsOnAndOffAndSendsItsCommand();
    void dropDownListChoiceWithTheKeysOrTheMouseIsACommand();
    void keysEnd_data();
    void keysEnd();
    void defaultRoleFollowsTheFocus();
    void heldEnterIsOnePress_data();
    void heldEnterIsOnePress();
};

void TestDialog::buildsTheTemplatesControls()
{
    const DialogTemplate t = SmallTemplate();
    CSmallDlg dialog(&t);
    // The body runs while the dialog is open, and RunModal returns the dialog's result, or
    // kEndedByTheTest when the body didn't end it. A failed check in the body returns from the
    // lambda alone, so the lines after RunModal still run.
    const int ended = RunModal(dialog, [&] {
        QCOMPARE(dialog.handled, QStringList{QStringLiteral("init")});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("小窗口"));
        QCOMPARE(dialog.size(), QSize(300, 150));
        QVERIFY(dialog.control<QPushButton>(kRun));
        QVERIFY(dialog.control<CListView>(kList));
        QVERIFY(dialog.control<CEditBox>(kText));
        // Each number of the template's rectangle times 1.5: 4 gives 6, 40 gives 60 and 14 gives
        // 21.
        QCOMPARE(dialog.control(kRun)->geometry(), QRect(6, 6, 60, 21));
        // The call through the pointer needs the control to exist: one without CS_VISIBLE is still
        // built and found by its ID, just not shown.
        QVERIFY(!dialog.control(kFrame)->isVisible());
        QCOMPARE(dialog.control(999), nullptr);
        // The ID exists but belongs to a push button, so asking for the wrong type gives null, as
        // an unknown ID does.
        QCOMPARE(dialog.control<CListView>(kRun), nullptr);

        // Template order is the tab order.
        QList<QWidget*> tabOrder;
        // The focus chain is a ring with no end to test for, so the walk stops after three hits.
        for (QWidget* w = dialog.control(kRun); tabOrder.size() < 3; w = w->nextInFocusChain()) {
            // The ring also holds the dialog and inner widgets of the controls. A control is told
            // by its object name, which reads as its ID; toInt() gives 0 for a name that is no
            // number.
            if (w->focusPolicy() & Qt::TabFocus && w->objectName().toInt() != 0)
                tabOrder << w;
        }
        QCOMPARE(tabOrder,
                 (QList<QWidget*>{dialog.control(kRun), dialog.control(kList), dialog.control(kText)}));
    });
    QCOMPARE(ended, kEndedByTheTest);
}

namespace {

// Adds nothing to QPushButton but a meta-object of its own, by which a lookup can tell the
// window's button from one the builder made.
class COwnButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// The same number as kDefault. The two don't meet, because the icon test uses the template without
// a default button.
constexpr int kIcon = 14;
constexpr int kIconResource = 128;

// A window that makes its own push button for one ID and shows icon resources.
class COwnControlsDlg : public CSmallDlg {
public:
    // Both hooks are set in the constructor, so they are in place before the dialog runs and its
    // controls are built.
    explicit COwnControlsDlg(const DialogTemplate* t) : CSmallDlg(t)
    {
        // Returning null leaves that control to the builder. A button made here takes its caption
        // from the template and belongs to the parent it is given.
        Builder().SetControlFactory([](const ControlTemplate& control, QWidget* parent) -> QWidget* {
            return control.id == kRun ? new COwnButton(control.caption, parent) : nullptr;
        });
        // An unknown resource gives an empty icon, so red in the label shows that the template's
        // resource number came through to the loader.
        Builder().SetIconLoader([](int resource) {
            QPixmap red(16, 16);
            red.fill(Qt::red);
            return resource == kIconResource ? QIcon(red) : QIcon();
        });
    }
};

}  // namespace

void TestDialog::windowMakesItsOwnControlsAndIcons()
{
    DialogTemplate t = SmallTemplate();
    // The last value is the resource number handed to the icon loader. kFrame sits at the same
    // corner but isn't visible, so it doesn't cover the icon.
    t.controls.append({kIcon, ControlKind::StaticIcon, CS_VISIBLE, {}, QRect(4, 84, 20, 20), kIconResource});
    COwnControlsDlg dialog(&t);
    RunModal(dialog, [&] {
        auto* own = dialog.control<COwnButton>(kRun);
        QVERIFY(own);
        QCOMPARE(own->text(), QStringLiteral("运行"));
        QVERIFY(dialog.control<CListView>(kList));  // the others are the builder's own
        // A button from the factory must be wired to the command table like the builder's own, so
        // its click has to log "run" too.
        own->click();
        QCOMPARE(dialog.handled.last(), QStringLiteral("run"));

        auto* icon = dialog.control<QLabel>(kIcon);
        QVERIFY(icon);
        QCOMPARE(icon->pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));
    });
}

void TestDialog::withoutTemplateDoesNotRun()
{
    CSmallDlg dialog(nullptr);
    // Called directly rather than through RunModal, as no dialog opens for a body to run in. The
    // empty log shows that it returned -1 without reaching OnInitDialog.
    QCOMPARE(dialog.DoModal(), -1);
    QVERIFY(dialog.handled.isEmpty());
}

void TestDialog::buttonCommandsAreHandledAtOnceMenuCommandsLater()
{
    const DialogTemplate t = SmallTemplate();
    CSmallDlg dialog(&t);
    RunModal(dialog, [&] {
        // click() emits its signal before it returns, so the handler must have run by the next
        // line, with no event loop in between.
        dialog.control<QPushButton>(kRun)->click();
        QCOMPARE(dialog.handled.last(), QStringLiteral("run"));

        PostCommand(&dialog, kMenuItem);
        // Still "run": PostCommand has returned but its command waits in the queue. QTRY_COMPARE
        // below then runs the event loop until "menu" appears or its time is up.
        QCOMPARE(dialog.handled.last(), QStringLiteral("run"));
        QTRY_COMPARE(dialog.handled.last(), QStringLiteral("menu"));

        // A command without a handler changes nothing.
        PostCommand(&dialog, 4242);
        // Delivers the posted 4242 first, so the visibility check sees the window after the
        // unknown command and not before it.
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());
    });
    // The whole log is compared, so an entry caused by 4242 or a command handled twice would show
    // up here.
    QCOMPARE(dialog.handled,
             (QStringList{QStringLiteral("init"), QStringLiteral("run"), QStringLiteral("menu")}));
}

void TestDialog::checkBoxTurnsOnAndOffAndSendsItsCommand()
{
    DialogTemplate t = SmallTemplate();
    // Keeps the ID and the rectangle of the push button it replaces, so the same table entry and
    // the same expected geometry apply.
    t.controls[0] = {kRun, ControlKind::CheckBox, CS_VISIBLE | CS_TABSTOP, QStringLiteral("自动"),
                     QRect(4, 4, 40, 14)};
    CSmallDlg dialog(&t);
    RunModal(dialog, [&] {
        auto* box = dialog.control<QCheckBox>(kRun);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("自动"));
        QCOMPARE(box->geometry(), QRect(6, 6, 60, 21));
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(dialog.handled.last(), QStringLiteral("run"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        // "init" and two times "run": turning the box off sends the command just as turning it on
        // does.
        QCOMPARE(dialog.handled.size(), 3);
    });
}

void TestDialog::dropDownListChoiceWithTheKeysOrTheMouseIsACommand()
{
    DialogTemplate t = SmallTemplate();
    t.controls[0] = {kRun, ControlKind::ComboBox, CS_VISIBLE | CS_TABSTOP, {}, QRect(4, 4, 60, 80)};
    CSmallDlg dialog(&t);
    RunModal(dialog, [&] {
        auto* box = dialog.control<QComboBox>(kRun);
        QVERIFY(box);
        QVERIFY(!box->isEditable());
        // As wide as its template says and as high as its font makes it; the template's
        // height is what the dropped list may take.
        QCOMPARE(box->geometry().topLeft(), QPoint(6, 6));
        // 60 template units times 1.5.
        QCOMPARE(box->width(), 90);
        QCOMPARE(box->height(), box->sizeHint().height());
        QVERIFY(box->maxVisibleItems() >= 1);
        box->addItems({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
        const qsizetype before = dialog.handled.size();
        // Filling it is no choice; an arrow key on the closed list is one.
        QCOMPARE(dialog.handled.size(), before);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        // Filling an empty combo box makes its first item current, so Down moves from index 0 to
        // 1.
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(dialog.handled.size(), before + 1);
        QCOMPARE(dialog.handled.last(), QStringLiteral("run"));
        // Choosing from the dropped list.
        box->showPopup();
        QAbstractItemView* list = box->view();
        // The list may open with a delay, so the key has to wait until it is on screen.
        QVERIFY(QTest::qWaitFor([&] { return list->isVisible(); }));
        // This moves the highlight to the third item; Return makes it the choice. Together they
        // must send one command, hence before + 2 counted with the arrow key.
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(dialog.handled.size(), before + 2);
    });
}

// The result column holds the ID the key ends the dialog with, or kEndedByTheTest where the dialog
// must stay open. A lastHandled of "init" means that no button command ran. Enums and keys travel
// as int, and keysEnd casts them back.
void TestDialog::keysEnd_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("lastHandled");
    const int none = int(EDefaultButton::None);
    const int shown = int(EDefaultButton::Shown);
    const int hidden = int(EDefaultButton::Hidden);
    QTest::newRow("Esc") << none << kList << int(Qt::Key_Escape) << int(IDC_CANCEL) << "init";
    QTest::newRow("Enter on a list") << none << kList << int(Qt::Key_Return) << int(IDC_OK) << "init";
    QTest::newRow("keypad Enter on a list") << none << kList << int(Qt::Key_Enter) << int(IDC_OK) << "init";
    // kText has CS_WANTRETURN, so Enter stays with the edit box even though it is read-only.
    QTest::newRow("Enter in an edit box that keeps it")
        << none << kText << int(Qt::Key_Return) << kEndedByTheTest << "init";
    QTest::newRow("Enter on a focused button presses it")
        << none << kRun << int(Qt::Key_Return) << kEndedByTheTest << "run";
    // The default button's handler only logs, so the press leaves the dialog open, unlike the
    // Enter rows without a default button.
    QTest::newRow("Enter on a list presses the default button")
        << shown << kList << int(Qt::Key_Return) << kEndedByTheTest << "default";
    QTest::newRow("Enter on a focused button presses it, not the default one")
        << shown << kRun << int(Qt::Key_Return) << kEndedByTheTest << "run";
    // A hidden button is pressed by nobody: Enter ends the dialog as OK instead.
    QTest::newRow("Enter on a list with the default button hidden")
        << hidden << kList << int(Qt::Key_Return) << int(IDC_OK) << "init";
}

void TestDialog::keysEnd()
{
    QFETCH(int, defaultButton);
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(QString, lastHandled);
    const DialogTemplate t = SmallTemplate(EDefaultButton(defaultButton));
    CSmallDlg dialog(&t);
    const int ended = RunModal(dialog, [&] {
        QWidget* target = dialog.control(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
    });
    // Checked after RunModal because the key itself may end the dialog. The log can still be read,
    // as the dialog object lives until the test returns.
    QCOMPARE(ended, result);
    QCOMPARE(dialog.handled.last(), lastHandled);
}

// The template's default button is the default while the focus is elsewhere; a push button
// that takes the focus is the default while it has it (drawn so, and taking Enter), and
// gives the role back when the focus moves on, to a list as to another button.
void TestDialog::defaultRoleFollowsTheFocus()
{
    const DialogTemplate t = SmallTemplate(EDefaultButton::Shown);
    CSmallDlg dialog(&t);
    RunModal(dialog, [&] {
        auto* run = dialog.control<QPushButton>(kRun);
        auto* byDefault = dialog.control<QPushButton>(kDefault);
        auto* list = dialog.control(kList);
        // Reads both buttons anew at each call, kRun first and the template's default second.
        // Comparing the pair also catches two defaults at once, or none.
        const auto defaults = [&] { return QList<bool>{run->isDefault(), byDefault->isDefault()}; };
        // The focus moves only in the active window.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(defaults(), (QList<bool>{false, true}));
        run->setFocus(Qt::TabFocusReason);
        QCOMPARE(defaults(), (QList<bool>{true, false}));
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(defaults(), (QList<bool>{false, true}));
        // This time the focus goes from button to button with no list in between, so the role must
        // pass over directly.
        run->setFocus(Qt::TabFocusReason);
        byDefault->setFocus(Qt::TabFocusReason);
        QCOMPARE(defaults(), (QList<bool>{false, true}));
    });
}

namespace {

// Builds the event by hand to choose its timestamp and repeat flag. sendEvent delivers it before
// returning and doesn't take ownership, so the event can live on the stack.
void SendEnter(QWidget* target, QEvent::Type type, quint64 at, bool repeat = false)
{
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
    key.setTimestamp(at);
    QApplication::sendEvent(target, &key);
}

}  // namespace

// Enter held down: the keyboard repeats it as releases and presses at one instant each,
// told as repeats, or not any more when they reach the window late. The button is pressed
// once for the held key, and once more for a press after it was let go.
void TestDialog::heldEnterIsOnePress_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("pressed");
    // In this row the focused button takes Enter itself; in the next the list has the focus and
    // Enter must reach the default button, so holding the key is tested on both ways.
    QTest::newRow("focused button") << int(EDefaultButton::None) << kRun << "run";
    QTest::newRow("default button") << int(EDefaultButton::Shown) << kList << "default";
}

void TestDialog::heldEnterIsOnePress()
{
    QFETCH(int, defaultButton);
    QFETCH(int, focus);
    QFETCH(QString, pressed);
    const DialogTemplate t = SmallTemplate(EDefaultButton(defaultButton));
    CSmallDlg dialog(&t);
    RunModal(dialog, [&] {
        QWidget* target = dialog.control(focus);
        target->setFocus();
        SendEnter(target, QEvent::KeyPress, 100);
        // Repeats that are told as such: at 760 and again at 800 a release and a press share one
        // timestamp and carry the repeat flag.
        for (const quint64 at : {760, 800}) {
            SendEnter(target, QEvent::KeyRelease, at, true);
            SendEnter(target, QEvent::KeyPress, at, true);
        }
        // The same pairs without the flag. Only the equal timestamps of release and press now show
        // that the key is still down, so neither 840 nor 880 may count as a new press.
        for (const quint64 at : {840, 880}) {
            SendEnter(target, QEvent::KeyRelease, at);
            SendEnter(target, QEvent::KeyPress, at);
        }
        // The real release: no press shares its time. The count is taken after it, so it covers a
        // button that acts on the press as well as one that acts on the release.
        SendEnter(target, QEvent::KeyRelease, 900);
        QCOMPARE(dialog.handled.count(pressed), 1);
        // No release carries the time 1500, so this is a new press and brings the count to 2.
        SendEnter(target, QEvent::KeyPress, 1500);
        SendEnter(target, QEvent::KeyRelease, 1512);
        QCOMPARE(dialog.handled.count(pressed), 2);
        QVERIFY(dialog.isVisible());
    });
}

// Supplies main(), which creates the application object and runs the slots. The moc output is
// included below because classes with Q_OBJECT are declared in this source file and not in a
// header.
QTEST_MAIN(TestDialog)
#include "tst_Dialog.moc"
