// The main window's commands as a user reaches them: the menu buttons and their items, the
// window menu and its About entry, the "说明" button, the About box, and Ctrl+D.

#include "Deadline.h"
#include "ModalRun.h"
#include "RecordingModalSeam.h"

#include "app/AboutDlg.h"
#include "app/ScannerDlg.h"
#include "controls/IconButton.h"
#include "platform/Commands.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

// Records every command posted to the window it watches.
class CCommandRecorder : public QObject {
public:
    // The filter sees an event before the window does. The recorder must not outlive its use of
    // the window, so a test declares it after the dialog, which also destroys it first.
    explicit CCommandRecorder(QObject* window) { window->installEventFilter(this); }
    QList<int> commands;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type check comes first because the cast is unchecked. Ids are kept in order of
        // arrival, duplicates included, so a command delivered twice shows up as two entries.
        if (event->type() == platform::CCommandEvent::Type())
            commands << static_cast<platform::CCommandEvent*>(event)->Id();
        // False passes the event on, so the window still carries out the command; true would
        // swallow it.
        return false;
    }
};

// Gives null both when no popup is open and when the active popup is not a QMenu, so callers test
// the result before using it.
QMenu* OpenPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Runs `use` on the popup menu as soon as one is open (it may open only after further
// events, as with a key combination); gives up after a while.
void WhenPopupOpens(std::function<void(QMenu*)> use)
{
    // The timer has no parent and outlives this call, so the callback below has to delete it.
    auto* poll = new QTimer;
    // The count is on the heap because this function returns before the first tick; the callback's
    // copy of the pointer keeps it alive.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, use] {
        QMenu* popup = OpenPopup();
        // The count rises only on ticks that find no popup. The first 199 such ticks return here
        // and the 200th falls through with a null popup, so at 10 ms a tick the wait ends after
        // about 2 s without calling `use`.
        if (!popup && ++*tries < 200)
            return;
        // Stopped before `use` runs, so that a further tick cannot call `use` again if it lets
        // events through. The timer is still emitting its signal here, hence deleteLater() instead
        // of delete.
        poll->stop();
        poll->deleteLater();
        if (popup)
            use(popup);
    });
    poll->start(10);
}

// Runs `check` on the About box once it is open, then ends it with `endKey` (or its close
// box when 0); `seen` tells whether it was open, `ended` whether that ended it. A box the
// key leaves open is closed here all the same, so that the click that opened it returns
// and the test fails at once instead of waiting for the modal run's limit.
void WhenTheAboutBoxOpens(const std::function<void(CAboutDlg&)>& check, int endKey, bool* seen, bool* ended)
{
    // Call this before the click that opens the box: that click returns only once the box has
    // closed, and this callback runs in the box's own event loop. The callback copies `check` and
    // the two pointers, so the flags they point to must still exist when it fires.
    QTimer::singleShot(0, [=] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        *seen = about != nullptr;
        // `seen` stays false and `ended` keeps its old value, so the caller's wait on `seen` is
        // what fails.
        if (!about)
            return;
        // A failed check inside `check` returns from that function only, so the box is still ended
        // below.
        check(*about);
        if (endKey)
            QTest::keyClick(about, Qt::Key(endKey));
        else
            about->close();
        *ended = !about->isVisible();
        if (!*ended)
            about->reject();
    });
}

// The box must already be shown, since isVisible() is false for each control of a hidden window.
// Each failed check leaves this function at once.
void CheckAboutBox(CAboutDlg& about)
{
    QCOMPARE(about.windowTitle(), QStringLiteral("关于数码扫描仪"));
    auto* product = about.control<QLabel>(res::IDC_ABOUT_PRODUCT);
    QVERIFY(product && product->isVisible());
    // One line break means exactly two lines of product text.
    QCOMPARE(product->text().count(QLatin1Char('\n')), 1);
    QVERIFY(product->text().startsWith(QStringLiteral("数码扫描仪")));
    // These two controls exist but stay hidden. Enter must end the box even though its OK button
    // cannot be seen.
    QVERIFY(!about.control(res::IDC_ABOUT_MAKER)->isVisible());
    QVERIFY(!about.control(platform::IDC_OK)->isVisible());
    auto* icon = about.control<QLabel>(res::IDC_ABOUT_ICON);
    QVERIFY(icon && !icon->pixmap().isNull());
}

}  // namespace

class TestScannerDlgCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set before the media framework is: no real camera is ever looked for.
    void initTestCase()
    {
        qputenv("GST_PLUGIN_FEATURE_RANK",
                "v4l2deviceprovider:NONE,pulsedeviceprovider:NONE,"
                "alsadeviceprovider:NONE,pipewiredeviceprovider:NONE");
    }
    void menuItemsReachTheirButtonsHandlers_data();
    void menuItemsReachTheirButtonsHandlers();
    void menuButtonsShowTheirItemsAndPostTheChosenOne();
    void menusAreReachedAndWalkedWithTheKeys();
    void menuItemsShowTheirKeysAtTheirRight();
    void aboutBoxEndsWith_data();
    void aboutBoxEndsWith();
    void windowMenuEndsWithTheAboutEntry();
    void altSpaceOpensTheWindowMenu();
    void ctrlDShowsTheAuthorNoticeAndLeavesTheKey();
    void buttonsAreSetUp();
    void scanRunsTheLoadedCaptureSideWithTheProgramsOwnWindowsAndSeam();
};

void TestScannerDlgCommands::menuItemsReachTheirButtonsHandlers_data()
{
    // The column names and types must agree with the QFETCH lines of the test, which look them up
    // by name at run time.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("button");
    QTest::newRow("导入文件") << res::ID_FILE_IMPORT << res::IDC_IMPORT;
    QTest::newRow("导出文件") << res::ID_FILE_EXPORT << res::IDC_EXPORT;
    QTest::newRow("左转90度") << res::ID_IMAGE_ROTATE_LEFT << res::IDC_ROTATE_LEFT;
    QTest::newRow("右转90度") << res::ID_IMAGE_ROTATE_RIGHT << res::IDC_ROTATE_RIGHT;
    QTest::newRow("清空") << res::ID_EDIT_CLEAR << res::IDC_CLEAR_TEXT;
    QTest::newRow("文件另存为") << res::ID_EDIT_SAVE_AS << res::IDC_SAVE_TEXT;
}

void TestScannerDlgCommands::menuItemsReachTheirButtonsHandlers()
{
    QFETCH(int, item);
    QFETCH(int, button);
    // Checked first because two unknown ids could otherwise both give null and compare as equal.
    QVERIFY(CScannerDlg::HandlerOf(item) != nullptr);
    // Only the lookup is compared and no window is created, so no handler runs.
    QVERIFY(CScannerDlg::HandlerOf(item) == CScannerDlg::HandlerOf(button));
}

void TestScannerDlgCommands::menuButtonsShowTheirItemsAndPostTheChosenOne()
{
    struct Case {
        int button;
        QStringList items;
        int chosen;
    };
    const QList<Case> cases = {
        {res::IDC_FILE_MENU,
         {QStringLiteral("导入文件"), QStringLiteral("导出文件"), QStringLiteral("导出PDF文件"),
          QStringLiteral("新建文档")},
         res::ID_FILE_NEW_DOCUMENT},
        {res::IDC_IMAGE_MENU,
         {QStringLiteral("左转90度"), QStringLiteral("右转90度"), QStringLiteral("拉直裁切"),
          QStringLiteral("文档增强"), QStringLiteral("书页拆分"), QString(), QStringLiteral("删除图片"),
          QStringLiteral("撤销删除"), QStringLiteral("前移"), QStringLiteral("后移")},
         res::ID_IMAGE_MOVE_LATER},
        {res::IDC_EDIT_MENU, {QStringLiteral("清空"), QStringLiteral("文件另存为")}, res::ID_EDIT_SAVE_AS},
    };
    RecordingModalSeam user;
    CScannerDlg dialog;
    CCommandRecorder recorder(&dialog);
    RunModal(dialog, [&] {
        for (const Case& c : cases) {
            recorder.commands.clear();
            QWidget* button = dialog.control(c.button);
            QStringList shown;
            QPoint at;
            QTimer::singleShot(0, [&] {
                QMenu* popup = OpenPopup();
                QVERIFY(popup);
                at = popup->pos();
                for (QAction* action : popup->actions())
                    shown << action->text();
                QTest::mouseClick(popup, Qt::LeftButton, {},
                                  popup->actionGeometry(popup->actions().last()).center());
            });
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(shown, c.items);
            QCOMPARE(at, button->mapToGlobal(QPoint(0, button->height())));
            QTRY_COMPARE(recorder.commands, QList<int>{c.chosen});
        }
    });
}

namespace {

// What an open menu showed when a key was pressed in it.
struct MenuSeen {
    QString button;       // the caption of the button whose menu it is
    QString highlighted;  // the item highlighted then
};

// Presses `keys` in turn, each in the menu open at that moment, starting with F10 in the
// window; answers what was open before each key (an entry for every key pressed in a
// menu). A chain that stops early leaves `seen` short.
QList<MenuSeen> WalkMenusWithKeys(CScannerDlg& dialog, const QList<Qt::Key>& keys)
{
    const QList<CIconButton*> buttons{dialog.control<CIconButton>(res::IDC_FILE_MENU),
                                      dialog.control<CIconButton>(res::IDC_IMAGE_MENU),
                                      dialog.control<CIconButton>(res::IDC_EDIT_MENU)};
    QList<MenuSeen> seen;
    QTimer poll;
    QPointer<QMenu> last;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* popup = OpenPopup();
        // Each menu opened from the keys highlights its first item once it shows.
        if (!popup || !popup->isVisible() || !popup->activeAction() || seen.size() >= keys.size())
            return;
        const bool closed = seen.size() > 0 &&
                            (keys[seen.size() - 1] == Qt::Key_Left || keys[seen.size() - 1] == Qt::Key_Right);
        if (popup == last && closed)
            return;  // still the menu the last key closed
        last = popup;
        MenuSeen now;
        for (const CIconButton* button : buttons) {
            if (button->IsMenuShown())
                now.button = button->text();
        }
        now.highlighted = popup->activeAction()->text();
        seen << now;
        QTest::keyClick(popup, keys[seen.size() - 1]);
    });
    poll.start(10);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_F10);
    WaitUntil([&] { return seen.size() == keys.size() && !OpenPopup(); },
              QStringLiteral("the keys in the menus"));
    return seen;
}

}  // namespace

// F10 opens 文件 with its first item highlighted; Left and Right go along 文件, 图像, 编辑
// and round (说明 opens no menu and is passed over); Down and Enter choose; Esc closes the
// menu and the program runs on.
void TestScannerDlgCommands::menusAreReachedAndWalkedWithTheKeys()
{
    RecordingModalSeam user;
    CScannerDlg dialog;
    CCommandRecorder recorder(&dialog);
    QList<MenuSeen> walked;
    QList<MenuSeen> chosen;
    bool runningAfterEsc = false;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // In 图像, Delete and Ctrl+Z are only shown: the open menu takes no command by them.
        walked = WalkMenusWithKeys(dialog, {Qt::Key_Right, Qt::Key_Delete, Qt::Key_Right, Qt::Key_Right,
                                            Qt::Key_Left, Qt::Key_Left, Qt::Key_Escape});
        QCoreApplication::processEvents();
        runningAfterEsc = dialog.isVisible() && !OpenPopup();
        QVERIFY(recorder.commands.isEmpty());
        // The second item of 编辑 (文件另存为), reached from 文件 by Left.
        chosen = WalkMenusWithKeys(dialog, {Qt::Key_Left, Qt::Key_Down, Qt::Key_Return});
        QTRY_COMPARE(recorder.commands, QList<int>{res::ID_EDIT_SAVE_AS});
    });
    const QString file = QStringLiteral("文件");
    const QString image = QStringLiteral("图像");
    const QString edit = QStringLiteral("编辑");
    const QList<QString> expected{file, image, image, edit, file, edit, image};
    QCOMPARE(walked.size(), expected.size());
    for (qsizetype i = 0; i < walked.size(); ++i) {
        QCOMPARE(walked[i].button, expected[i]);
        const QString first = walked[i].button == file    ? QStringLiteral("导入文件")
                              : walked[i].button == image ? QStringLiteral("左转90度")
                                                          : QStringLiteral("清空");
        QCOMPARE(walked[i].highlighted, first);
    }
    QVERIFY2(runningAfterEsc, "Esc closes the menu only");
    QCOMPARE(chosen.size(), 3);
    QCOMPARE(chosen[1].button, edit);
    QCOMPARE(chosen[2].highlighted, QStringLiteral("文件另存为"));
}

// Items whose command has a key show it in the right part of their row; the others show
// nothing there, and every caption stays as it was.
void TestScannerDlgCommands::menuItemsShowTheirKeysAtTheirRight()
{
    const QMap<QString, QString> keys{{QStringLiteral("删除图片"), QStringLiteral("Delete")},
                                      {QStringLiteral("撤销删除"), QStringLiteral("Ctrl+Z")},
                                      {QStringLiteral("前移"), QStringLiteral("Alt+←")},
                                      {QStringLiteral("后移"), QStringLiteral("Alt+→")}};
    RecordingModalSeam user;
    CScannerDlg dialog;
    QStringList captions;
    QMap<QString, QString> shortcuts;
    QMap<QString, int> inkAtTheRight;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        WhenPopupOpens([&](QMenu* popup) {
            const QImage shown = popup->grab().toImage();
            for (QAction* action : popup->actions()) {
                if (action->isSeparator())
                    continue;
                captions << action->text();
                shortcuts[action->text()] = action->shortcut().toString(QKeySequence::PortableText);
                // The row's right third, inside its frame.
                const QRect row = popup->actionGeometry(action);
                const QRect right(row.left() + row.width() * 2 / 3, row.top() + 3, row.width() / 3 - 4,
                                  row.height() - 6);
                int ink = 0;
                for (int y = right.top(); y <= right.bottom(); ++y)
                    for (int x = right.left(); x <= right.right(); ++x)
                        ink += qGray(shown.pixel(x * shown.width() / popup->width(),
                                                 y * shown.height() / popup->height())) < 128;
                inkAtTheRight[action->text()] = ink;
            }
            popup->close();
        });
        QTest::mouseClick(dialog.control(res::IDC_IMAGE_MENU), Qt::LeftButton, {}, QPoint(5, 5));
    });
    QCOMPARE(captions,
             (QStringList{QStringLiteral("左转90度"), QStringLiteral("右转90度"), QStringLiteral("拉直裁切"),
                          QStringLiteral("文档增强"), QStringLiteral("书页拆分"), QStringLiteral("删除图片"),
                          QStringLiteral("撤销删除"), QStringLiteral("前移"), QStringLiteral("后移")}));
    for (const QString& caption : captions) {
        const bool hasKey = keys.contains(caption);
        QVERIFY2((inkAtTheRight[caption] > 10) == hasKey,
                 qPrintable(QStringLiteral("%1: %2 dark pixels").arg(caption).arg(inkAtTheRight[caption])));
    }
    QCOMPARE(shortcuts[QStringLiteral("删除图片")], QStringLiteral("Del"));
    QCOMPARE(shortcuts[QStringLiteral("撤销删除")], QStringLiteral("Ctrl+Z"));
    QCOMPARE(shortcuts[QStringLiteral("前移")], QStringLiteral("Alt+Left"));
    QCOMPARE(shortcuts[QStringLiteral("后移")], QStringLiteral("Alt+Right"));
}

void TestScannerDlgCommands::aboutBoxEndsWith_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fromWindowMenu");
    QTest::newRow("说明, Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("说明, Esc") << int(Qt::Key_Escape) << false;
    // Key 0 stands for no key and makes WhenTheAboutBoxOpens() close the box as its close box
    // would.
    QTest::newRow("说明, close box") << 0 << false;
    QTest::newRow("window menu, Enter") << int(Qt::Key_Return) << true;
}

void TestScannerDlgCommands::aboutBoxEndsWith()
{
    QFETCH(int, key);
    QFETCH(bool, fromWindowMenu);
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        bool seen = false;
        bool ended = false;
        if (fromWindowMenu) {
            // Two steps are chained: this callback runs while the menu is open and queues the next
            // one, which needs the About box.
            QTimer::singleShot(0, [&] {
                QMenu* popup = OpenPopup();
                QVERIFY(popup);
                // The box opens once the menu has closed.
                WhenTheAboutBoxOpens(CheckAboutBox, key, &seen, &ended);
                QTest::mouseClick(popup, Qt::LeftButton, {},
                                  popup->actionGeometry(popup->actions().last()).center());
            });
            // A right click on the window's background, where no control is.
            QTest::mouseClick(dialog.windowHandle(), Qt::RightButton, {}, QPoint(790, 150));
        } else {
            // The button opens the box within the click, so the callback must be queued first.
            WhenTheAboutBoxOpens(CheckAboutBox, key, &seen, &ended);
            QTest::mouseClick(dialog.control(res::IDC_ABOUT), Qt::LeftButton, {}, QPoint(5, 5));
        }
        // From the window menu the box may open only after the click has returned, hence the wait.
        // From the button, `seen` is already settled.
        QTRY_VERIFY(seen);
        QVERIFY2(ended, "the About box stayed open");
        // The main window is itself modal during RunModal(), so it may be the active modal widget
        // again; any other one would be a leftover box.
        QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &dialog);
        // The key that ended the box must not have reached the main window and closed that too.
        QVERIFY(dialog.isVisible());
    });
}

void TestScannerDlgCommands::windowMenuEndsWithTheAboutEntry()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        QStringList texts;
        QList<int> commands;
        bool lastIsSeparated = false;
        QTimer::singleShot(0, [&] {
            QMenu* popup = OpenPopup();
            QVERIFY(popup);
            const QList<QAction*> actions = popup->actions();
            for (QAction* action : actions) {
                texts << action->text();
                // An action without data adds 0, which keeps `commands` in step with `texts` entry
                // by entry.
                commands << action->data().toInt();
            }
            // The size test keeps the index from becoming -1 in a menu of one entry. With five
            // entries, index 3 is looked at.
            lastIsSeparated = actions.size() > 1 && actions[actions.size() - 2]->isSeparator();
            // The right click below returns only when the menu is gone.
            popup->close();
        });
        QTest::mouseClick(dialog.windowHandle(), Qt::RightButton, {}, QPoint(790, 150));
        QCOMPARE(texts.last(), QStringLiteral("关于本软件(&A)..."));
        QCOMPARE(commands.last(), 0x0010);
        QVERIFY(lastIsSeparated);
        QVERIFY(texts.contains(QStringLiteral("最小化")));
        QVERIFY(texts.contains(QStringLiteral("关闭")));
    });
}

void TestScannerDlgCommands::altSpaceOpensTheWindowMenu()
{
    CScannerDlg dialog;
    const int ended = RunModal(dialog, [&] {
        // Polling is used instead of a zero timer because the key combination may need several
        // rounds of events before the menu appears.
        WhenPopupOpens([&](QMenu* popup) {
            // 关闭 closes the window, as the desktop's own window menu would.
            for (QAction* action : popup->actions())
                if (action->text() == QStringLiteral("关闭"))
                    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
        });
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Space, Qt::AltModifier);
    });
    // Closing through the menu must give the same result as cancelling the dialog.
    QCOMPARE(ended, int(platform::IDC_CANCEL));
}

void TestScannerDlgCommands::ctrlDShowsTheAuthorNoticeAndLeavesTheKey()
{
    RecordingModalSeam user;
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        auto* text = dialog.control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
        text->setPlainText(QStringLiteral("识别的文字"));
        text->setFocus();
        // Focus can arrive late, and the checks at the end compare against this starting state.
        QTRY_VERIFY(text->hasFocus());

        // D alone comes first to show that the notice depends on Ctrl and not on the letter.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_D);
        QVERIFY(user.boxes().isEmpty());
        QTest::keyClick(dialog.windowHandle(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes().first().request;
        QCOMPARE(box.caption, QStringLiteral("作者介绍"));
        QCOMPARE(box.owner.data(), &dialog);
        QCOMPARE(box.buttons, platform::MessageBoxButtons::Ok);
        QCOMPARE(box.icon, platform::MessageBoxIcon::None);
        // Two line breaks or more, so the notice has at least three lines.
        QVERIFY(box.text.count(QLatin1Char('\n')) >= 2);
        QVERIFY(box.text.contains(QStringLiteral("凯沃拉")));

        // Neither key press may have changed the text, taken the focus or closed the window.
        QCOMPARE(text->toPlainText(), QStringLiteral("识别的文字"));
        QVERIFY(text->hasFocus());
        QVERIFY(dialog.isVisible());
    });
}

void TestScannerDlgCommands::buttonsAreSetUp()
{
    CScannerDlg dialog;
    RunModal(dialog, [&] {
        // control<T>() gives null for a control of another type. The last loop of this test relies
        // on that to show that two buttons are not CIconButton.
        const auto* scan = dialog.control<CIconButton>(res::IDC_SCAN);
        QVERIFY(scan);
        QCOMPARE(scan->IconSize(0), QSize(48, 48));
        QCOMPARE(scan->ImagePlacementValue(), CIconButton::IMAGE_ABOVE);
        QCOMPARE(scan->StateColor(CIconButton::NORMAL_TEXT), QColor(15, 15, 60));
        QCOMPARE(scan->StateColor(CIconButton::HOT_TEXT), QColor(0, 255, 0));
        const auto* recognize = dialog.control<CIconButton>(res::IDC_RECOGNIZE);
        QVERIFY(recognize->isVisible() && recognize->isEnabled());
        for (int id : {res::IDC_FILE_MENU, res::IDC_IMAGE_MENU, res::IDC_EDIT_MENU})
            QVERIFY(dialog.control<CIconButton>(id)->HasMenu());
        for (int id : {res::IDC_ROTATE_LEFT, res::IDC_ROTATE_RIGHT, res::IDC_CLEAR_TEXT, res::IDC_SAVE_TEXT})
            QCOMPARE(dialog.control<CIconButton>(id)->IconSize(0), QSize(24, 24));
        QVERIFY(dialog.control<CIconButton>(res::IDC_ABOUT)->Icon(0).isNull());
        // Import and export stay plain flat buttons.
        for (int id : {res::IDC_IMPORT, res::IDC_EXPORT})
            QVERIFY(!dialog.control<CIconButton>(id) && dialog.control<QPushButton>(id));
    });
}

void TestScannerDlgCommands::scanRunsTheLoadedCaptureSideWithTheProgramsOwnWindowsAndSeam()
{
    // This test holds nothing of the capture folder: Scan runs the video window of the
    // capture module that the main window loads. The module must share the test's main
    // window record and modal seam: without a camera its notice reaches the seam, owned by
    // a video window that the main window owns, and the video window closes by itself.
    RecordingModalSeam user;
    // Noted while the notice is being asked for, because the video window closes afterwards and
    // its parent could no longer be read from the recorded request.
    QWidget* ownersParent = nullptr;
    user.onMessageBox = [&](const platform::MessageBoxRequest& box) {
        ownersParent = box.owner ? box.owner->parentWidget() : nullptr;
        return platform::IDOK;
    };
    CScannerDlg dialog;
    // Set before Scan is clicked, so that the capture module finds this dialog as the main window.
    platform::SetMainWindow(&dialog);
    bool stuck = false;
    RunModal(dialog, [&] {
        // A watchdog: the click on Scan blocks while the video window is open, so only a timer can
        // free it. With the dialog as context, the timer is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(10000, &dialog, [&] {
            // The main window is modal as well and must not be mistaken for the stuck one.
            if (QWidget* open = QApplication::activeModalWidget(); open && open != &dialog) {
                stuck = true;
                open->close();
            }
        });
        QTest::mouseClick(dialog.control<QPushButton>(res::IDC_SCAN), Qt::LeftButton);
        // Can be checked directly, since the click returned only after the video window closed.
        QVERIFY2(!stuck, "the video window did not close within 10 s");
        QCOMPARE(user.boxes().size(), 1);
        const platform::MessageBoxRequest box = user.boxes().first().request;
        QCOMPARE(box.text, QStringLiteral("请插入USB视频设备!"));
        QCOMPARE(box.caption, QStringLiteral("温馨提示"));
        QCOMPARE(ownersParent, static_cast<QWidget*>(&dialog));
    });
    // Cleared before the dialog is destroyed at the end of this function, so the record never
    // points to a dead window.
    platform::SetMainWindow(nullptr);
}

// Supplies main() with a QApplication. The .moc file must be included because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestScannerDlgCommands)
#include "tst_ScannerDlgCommands.moc"
