// How an icon button behaves, driven as a user drives it: hover tracking, clicks with a
// menu, a check state or a link, the result codes of its operations, grey icons and the
// focus when it is disabled.

#include "IconButtonFixture.h"

#include "platform/Commands.h"
#include "res/ResourceIds.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QtTest>

namespace {

// Records, in order, the button clicks it is told of and the commands posted to it.
class CRecordingWindow : public CPaintedParent {
public:
    // Two writers share this list: event() below adds the posted commands, and the lambda that
    // makeButton() connects adds "clicked". The order of the entries is therefore the order in
    // which the window heard of them.
    QStringList log;

protected:
    bool event(QEvent* event) override
    {
        // The type check must come before the cast, which is unchecked. Command events stop here;
        // the rest must go on to the base class, or the window would no longer paint or count its
        // paints.
        if (event->type() == platform::CCommandEvent::Type()) {
            log << QStringLiteral("command %1").arg(static_cast<platform::CCommandEvent*>(event)->Id());
            return true;
        }
        return CPaintedParent::event(event);
    }
};

// Receives what QDesktopServices would hand to the desktop.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Called by name through the string "open" given to QDesktopServices::setUrlHandler(), so
    // renaming the slot breaks the test at run time, not at compile time.
    void open(const QUrl& url) { opened << url; }
};

// Moves the mouse through the window, as the desktop delivers it.
void MoveOnto(QWidget* widget, QPoint local)
{
    // The move goes to the native window in window coordinates, so Qt itself finds the widget
    // under the mouse and sends the enter and leave events. For the button at (20, 20), a local
    // (10, 10) becomes (30, 30).
    QTest::mouseMove(widget->window()->windowHandle(), widget->mapTo(widget->window(), local));
}

QMenu* OpenPopup()
{
    // Null when no popup is open, and also when the open one isn't a menu, so callers check the
    // result.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each, so every
// test gets its own window and an empty log. It pairs greyValues_data() with greyValues() by the
// name's ending.
class TestIconButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void hoverRepaintsOnceWhenTheMouseComesOn();
    void dragFromOutsideDoesNotLightItUp();
    void pressingAndMovingOffEndsTheHover();
    void hoverEndsOnFocusLossAndDisabling();
    void menuItemPostsOneCommandAfterTheClick();
    void dismissedMenuPostsNothing();
    void menuRemovedWithZeroOnlyNotifies();
    void menuAndToolbarFailures();
    void doubleClickIsTwoClicks();
    void checkBoxModeFlipsAndAnswersCheckMessages();
    void outsideCheckBoxModeTheCheckStaysZero();
    void outOfRangeArgumentsChangeNothing();
    void missingHotIconMeansNoIcon();
    void greyValues_data();
    void greyValues();
    void linkTargetIsCutAndOpenedOnAClick();
    void disablingMovesTheFocusOn();
    void disablingMovesTheFocusOnWhoeverHadIt();
    void defaultButtonProtocol();

private:
    CCountingButton* makeButton(const QString& caption = QString());

    // Owns the buttons too, as their Qt parent: the pointers that makeButton() returns are good
    // until cleanup() resets this.
    std::unique_ptr<CRecordingWindow> m_window;
};

void TestIconButton::init()
{
    m_window = std::make_unique<CRecordingWindow>();
}

void TestIconButton::cleanup()
{
    m_window.reset();
}

// Builds a 60 by 30 button at (20, 20), shows the window and waits until it is on screen. Widgets
// that a test adds after this call need their own show(), since the window is visible by then.
CCountingButton* TestIconButton::makeButton(const QString& caption)
{
    auto* button = new CCountingButton(m_window.get());
    button->setText(caption);
    button->setGeometry(20, 20, 60, 30);
    button->UseParentBackground(true);
    // The window is the context object, so the connection ends when either the button or the
    // window goes.
    QObject::connect(button, &QAbstractButton::clicked, m_window.get(),
                     [this] { m_window->log << QStringLiteral("clicked"); });
    m_window->show();
    // QVERIFY can't be used here: it leaves by a plain return, and this function has to return a
    // pointer.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qFatal("the window was never shown");
    // The mouse starts off the button, wherever the test before left it.
    QTest::mouseMove(m_window->windowHandle(), QPoint(2, 2));
    return button;
}

void TestIconButton::hoverRepaintsOnceWhenTheMouseComesOn()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    QTest::mouseMove(m_window->windowHandle(), QPoint(5, 5));
    // The first paint has to be over before the count is set to zero, or it would be taken for the
    // hover's repaint.
    QTRY_VERIFY(button->paints > 0);
    button->paints = 0;
    MoveOnto(button, QPoint(10, 10));
    QVERIFY(button->IsHovered());
    QTRY_COMPARE(button->paints, 1);
    for (int x = 11; x < 40; x += 4)
        MoveOnto(button, QPoint(x, 12));
    // A repaint asked for now arrives after any the moves would have caused.
    button->update();
    QTRY_COMPARE(button->paints, 2);
    // QTRY_COMPARE stops as soon as the count is 2, so a late third paint would slip by without
    // this wait and the second comparison.
    QTest::qWait(20);
    QCOMPARE(button->paints, 2);

    QTest::mouseMove(m_window->windowHandle(), QPoint(5, 5));
    QVERIFY(!button->IsHovered());
}

void TestIconButton::dragFromOutsideDoesNotLightItUp()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    // (5, 5) is bare window, outside the button, so the drag begins on something else.
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    MoveOnto(button, QPoint(10, 10));
    QVERIFY(!button->IsHovered());
    // Also when the button itself is told of a move with the button held.
    QMouseEvent drag(QEvent::MouseMove, QPointF(12, 12), button->mapToGlobal(QPointF(12, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the button, past Qt's own routing of a held mouse. The event names no
    // button as its cause but the left one as held, which is how a drag looks to a widget.
    QApplication::sendEvent(button, &drag);
    QVERIFY(!button->IsHovered());
    // Pairs the press above, so that no mouse button stays held when the next test starts.
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
}

void TestIconButton::pressingAndMovingOffEndsTheHover()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    MoveOnto(button, QPoint(10, 10));
    QVERIFY(button->IsHovered());
    // Through the window, as the desktop delivers them: the button holds the mouse while
    // it is pressed.
    QWindow* window = m_window->windowHandle();
    // The button's geometry is in window coordinates because the window is its parent: (20, 20)
    // plus (10, 10) gives (30, 30).
    const QPoint onButton = button->geometry().topLeft() + QPoint(10, 10);
    QTest::mousePress(window, Qt::LeftButton, {}, onButton);
    QTest::mouseMove(window, QPoint(150, 150));
    QVERIFY(!button->IsHovered());
    QTest::mouseMove(window, onButton + QPoint(1, 1));
    QVERIFY(!button->IsHovered());  // not while the mouse button is still held
    QTest::mouseRelease(window, Qt::LeftButton, {}, onButton + QPoint(1, 1));
    // The hover is expected back after a move with no button held, so the test makes one more move
    // after the release.
    QTest::mouseMove(window, onButton + QPoint(2, 2));
    QVERIFY(button->IsHovered());
}

void TestIconButton::hoverEndsOnFocusLossAndDisabling()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    auto* other = new QPushButton(m_window.get());
    other->setGeometry(150, 150, 20, 20);
    other->show();
    // Keyboard focus takes effect only in an active window; without this wait the focus changes
    // below might send no events.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    button->setFocus();
    MoveOnto(button, QPoint(10, 10));
    QVERIFY(button->IsHovered());
    // The mouse stays where it was, so losing the focus is the one thing that can end the hover
    // here.
    other->setFocus();
    QVERIFY(!button->IsHovered());

    // A new point, two pixels on, so that the mouse really moves and can light the button again.
    MoveOnto(button, QPoint(12, 12));
    QVERIFY(button->IsHovered());
    button->setEnabled(false);
    QVERIFY(!button->IsHovered());
}

void TestIconButton::menuItemPostsOneCommandAfterTheClick()
{
    CCountingButton* button = makeButton(QStringLiteral("图像"));
    button->move(0, 0);
    QCOMPARE(
        button->AttachMenu(res::IDR_IMAGE_MENU, m_window.get(), true, 0, QSize(16, 16), Qt::magenta, true),
        CIconButton::RESULT_OK);
    QPoint shownAt;
    QStringList items;
    QStringList logWhileUp;
    // The click below returns only after the menu has closed, so the work on the menu must be
    // queued beforehand. The timer fires in the event loop that runs while the menu is up.
    QTimer::singleShot(0, [&] {
        QMenu* popup = OpenPopup();
        // On failure this returns from the lambda alone; the test goes on, and its later
        // comparisons fail as well.
        QVERIFY(popup);
        shownAt = popup->pos();
        logWhileUp = m_window->log;
        for (QAction* action : popup->actions())
            items << action->text();
        QAction* left = popup->actions().value(0);
        // Clicks the middle of the first item as it is laid out, so the menu handles the choice as
        // it would a user's.
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(left).center());
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    // The menu hangs from the button's lower left corner. With the button moved to (0, 0) and 30
    // high, that is (0, 30) in the window.
    QCOMPARE(shownAt, button->mapToGlobal(QPoint(0, button->height())));
    // The empty string in the list is the separator, an action without text.
    QCOMPARE(items,
             (QStringList{QStringLiteral("左转90度"), QStringLiteral("右转90度"), QStringLiteral("拉直裁切"),
                          QStringLiteral("文档增强"), QStringLiteral("书页拆分"), QString(),
                          QStringLiteral("删除图片"), QStringLiteral("撤销删除"), QStringLiteral("前移"),
                          QStringLiteral("后移")}));
    QVERIFY(logWhileUp.isEmpty());
    // The parent hears of the click once the menu has closed; the command comes later.
    QCOMPARE(m_window->log, QStringList{QStringLiteral("clicked")});
    // The command is posted, not sent, so it arrives once the event loop runs, which QTRY_COMPARE
    // sees to.
    QTRY_COMPARE(m_window->log.size(), 2);
    // Leaves time for a wrongly posted second command, which the full comparison below would then
    // show.
    QTest::qWait(10);
    QCOMPARE(m_window->log, (QStringList{QStringLiteral("clicked"), QStringLiteral("command 32775")}));
}

void TestIconButton::dismissedMenuPostsNothing()
{
    CCountingButton* button = makeButton(QStringLiteral("文件"));
    button->AttachMenu(res::IDR_FILE_MENU, m_window.get(), false, 0, QSize(16, 16), Qt::magenta, false);
    // Proves that the menu came up. Without it, a menu that never opened would pass as one that
    // was dismissed.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        QMenu* popup = OpenPopup();
        opened = popup != nullptr;
        if (popup)
            QTest::keyClick(popup, Qt::Key_Escape);
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(opened);
    QTest::qWait(10);
    QCOMPARE(m_window->log, QStringList{QStringLiteral("clicked")});
}

void TestIconButton::menuRemovedWithZeroOnlyNotifies()
{
    CCountingButton* button = makeButton(QStringLiteral("编辑"));
    button->AttachMenu(res::IDR_EDIT_MENU, m_window.get(), true, 0, QSize(16, 16), Qt::magenta, true);
    QVERIFY(button->HasMenu());
    // Zero is a request to detach and succeeds, unlike an unknown id, which
    // menuAndToolbarFailures() expects to be refused.
    QCOMPARE(button->AttachMenu(0, m_window.get(), true, 0, QSize(16, 16), Qt::magenta, true),
             CIconButton::RESULT_OK);
    QVERIFY(!button->HasMenu());
    bool popupSeen = false;
    QTimer::singleShot(0, [&] {
        // A menu that opens by mistake is closed at once, so the click can return and the test
        // fails instead of hanging.
        if (QMenu* popup = OpenPopup()) {
            popupSeen = true;
            popup->close();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    // No menu loop is there to run the timer, so this wait gives it the chance to fire before
    // popupSeen is read.
    QTest::qWait(10);
    QVERIFY(!popupSeen);
    QCOMPARE(m_window->log, QStringList{QStringLiteral("clicked")});
}

void TestIconButton::menuAndToolbarFailures()
{
    CCountingButton* button = makeButton();
    button->AttachMenu(res::IDR_FILE_MENU, m_window.get(), true, 0, QSize(16, 16), Qt::magenta, true);
    // A menu that isn't there: the old one is gone all the same.
    QCOMPARE(button->AttachMenu(999, m_window.get(), true, 0, QSize(16, 16), Qt::magenta, true),
             CIconButton::RESULT_BAD_RESOURCE);
    QVERIFY(!button->HasMenu());
    // Here the menu id is good and the toolbar id is not. The whole call still fails, and no menu
    // is left attached.
    QCOMPARE(
        button->AttachMenu(res::IDR_FILE_MENU, m_window.get(), true, 4242, QSize(16, 16), Qt::magenta, true),
        CIconButton::RESULT_BAD_RESOURCE);
    QVERIFY(!button->HasMenu());
    // The drawing style is one for the whole process.
    button->AttachMenu(res::IDR_FILE_MENU, m_window.get(), false, 0, QSize(16, 16), Qt::magenta, true);
    QVERIFY(!BCMenu::IsXpStyle());
    // Turns the style on again. Being shared by the process, it would otherwise stay off for the
    // tests that follow.
    button->AttachMenu(res::IDR_FILE_MENU, m_window.get(), true, 0, QSize(16, 16), Qt::magenta, true);
    QVERIFY(BCMenu::IsXpStyle());
}

void TestIconButton::doubleClickIsTwoClicks()
{
    CCountingButton* button = makeButton(QStringLiteral("说明"));
    // Sent through the window, so Qt itself recognises the second press as part of a double click.
    // That press must count as a click of its own.
    QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    QCOMPARE(m_window->log, (QStringList{QStringLiteral("clicked"), QStringLiteral("clicked")}));
}

void TestIconButton::checkBoxModeFlipsAndAnswersCheckMessages()
{
    CCountingButton* button = makeButton();
    // The checkable flag is set before PreSubclassWindow(), after which the button must report
    // check box mode. defaultButtonProtocol() keeps the same order for the default role.
    button->setCheckable(true);
    button->PreSubclassWindow();
    QVERIFY(button->IsCheckBoxMode());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(button->IsChecked(), 1);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(button->IsChecked(), 0);
    QCOMPARE(m_window->log.size(), 2);  // the parent heard both clicks
    // The call returns 0 whatever it stores. Values other than 0 are stored as 1: 2 here, and 7
    // through SetChecked() below.
    QCOMPARE(button->SetCheck(2), 0);   // indeterminate checks
    QCOMPARE(button->GetCheck(), 1);
    button->SetCheck(0);
    QCOMPARE(button->GetCheck(), 0);
    QCOMPARE(button->SetChecked(7, false), CIconButton::RESULT_OK);
    QCOMPARE(button->IsChecked(), 1);
}

void TestIconButton::outsideCheckBoxModeTheCheckStaysZero()
{
    CCountingButton* button = makeButton();
    QTRY_VERIFY(button->paints > 0);
    button->paints = 0;
    // Reports success although nothing is stored, so the result code doesn't tell a caller whether
    // the check took effect.
    QCOMPARE(button->SetChecked(1, true), CIconButton::RESULT_OK);
    button->SetCheck(1);
    QCOMPARE(button->GetCheck(), 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(button->IsChecked(), 0);
}

void TestIconButton::outOfRangeArgumentsChangeNothing()
{
    CCountingButton* button = makeButton();
    // Puts a known placement in first, so that a refused call which still wrote something would
    // show.
    button->SetImagePlacement(CIconButton::IMAGE_ABOVE, false);
    const QColor before = button->StateColor(CIconButton::HOT_TEXT);
    QTRY_VERIFY(button->paints > 0);
    button->paints = 0;
    QCOMPARE(button->SetImagePlacement(3, true), int(CIconButton::RESULT_BAD_PLACEMENT));
    QCOMPARE(button->SetStateColor(6, Qt::red, true), int(CIconButton::RESULT_BAD_INDEX));
    QCOMPARE(button->ImagePlacementValue(), CIconButton::IMAGE_ABOVE);
    // Looks through every slot, to catch a bad index that lands in some other colour.
    for (int i = 0; i < CIconButton::kColourSlots; ++i)
        QVERIFY(button->StateColor(i) != QColor(Qt::red));
    QCOMPARE(button->StateColor(CIconButton::HOT_TEXT), before);
    // A repaint would be queued rather than done at once, so the zero count means something only
    // after a wait.
    QTest::qWait(20);
    QCOMPARE(button->paints, 0);
}

void TestIconButton::missingHotIconMeansNoIcon()
{
    CIconButton button;
    QCOMPARE(button.LoadIcons(res::IDI_SCAN, res::IDI_RECOGNIZE), CIconButton::RESULT_OK);
    QCOMPARE(button.IconSize(0), QSize(48, 48));
    // An unknown first icon is no error, but it empties both slots, even though the second id is
    // good.
    QCOMPARE(button.LoadIcons(4242, res::IDI_RECOGNIZE), CIconButton::RESULT_OK);
    QVERIFY(button.Icon(0).isNull());
    QVERIFY(button.Icon(1).isNull());
    // With AUTO_GRAY_ICON the second icon is made from the first, so it has the same 24 by 24
    // size.
    QCOMPARE(button.LoadIcons(res::IDI_ROTATE_LEFT, CIconButton::AUTO_GRAY_ICON), CIconButton::RESULT_OK);
    QCOMPARE(button.IconSize(1), QSize(24, 24));
    const QImage grey = button.Icon(1);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = grey.pixel(x, y);
            QVERIFY(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        }
}

void TestIconButton::greyValues_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("grey");
    // The expected values fit the usual weights 0.299, 0.587 and 0.114 with the fraction cut off:
    // 0.299 × 255 is 76.245, giving 76.
    QTest::newRow("red") << QColor(255, 0, 0) << 76;
    // 0.587 × 255 is 149.685, which would be 150 if it were rounded.
    QTest::newRow("green") << QColor(0, 255, 0) << 149;
    QTest::newRow("blue") << QColor(0, 0, 255) << 29;
    QTest::newRow("white") << QColor(255, 255, 255) << 255;
    QTest::newRow("mid-grey") << QColor(128, 128, 128) << 128;
    // On paper the three weighted parts add up to exactly 23. In floating point the sum can end a
    // hair below, and cutting then gives 22, so a change in the arithmetic may break this row.
    QTest::newRow("grey 23 falls just short") << QColor(23, 23, 23) << 22;
    QTest::newRow("black stays black") << QColor(0, 0, 0) << 0;
}

void TestIconButton::greyValues()
{
    QFETCH(QColor, colour);
    QFETCH(int, grey);
    // The pixel checked is the last one of the 2 by 2 image, so the conversion has to get through
    // all rows and columns.
    const QImage copy = CIconButton::MakeGrayIcon(SolidIcon(QSize(2, 2), colour));
    QCOMPARE(copy.pixelColor(1, 1), QColor(grey, grey, grey));
    QCOMPARE(copy.size(), QSize(2, 2));
}

void TestIconButton::linkTargetIsCutAndOpenedOnAClick()
{
    CCountingButton* button = makeButton();
    // 5 bytes and 295 make 300, well over the 259 that are kept. The cut is silent: the call still
    // returns RESULT_OK.
    const QByteArray longTarget = "/tmp/" + QByteArray(295, 'a');
    QCOMPARE(button->SetLinkTarget(longTarget.constData()), CIconButton::RESULT_OK);
    QCOMPARE(button->LinkTarget(), longTarget.left(259));
    // Never half a character.
    const QByteArray wide = QByteArray(258, 'a') + "图";
    // The last character takes 3 bytes in UTF-8, making 261. A cut at 259 would keep one byte of
    // it, so the whole character goes and 258 remain.
    button->SetLinkTarget(wide.constData());
    QCOMPARE(button->LinkTarget(), QByteArray(258, 'a'));
    // Null clears the target, and a click then opens nothing, as the first click below shows.
    button->SetLinkTarget(nullptr);
    QVERIFY(button->LinkTarget().isEmpty());

    CUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The handler holds for the whole process. The guard removes it even when a check returns
    // early, and being declared after the catcher it runs before the catcher is destroyed.
    const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(catcher.opened.isEmpty());
    button->SetLinkTarget("/tmp/说明.txt");
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/说明.txt"))});
    // Both clicks reached the window, the one without a target and the one that opened the link.
    QCOMPARE(m_window->log.size(), 2);
}

void TestIconButton::disablingMovesTheFocusOn()
{
    CCountingButton* button = makeButton();
    // A plain widget takes no focus by default; this makes the window able to receive it.
    m_window->setFocusPolicy(Qt::StrongFocus);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    button->setFocus();
    QVERIFY(button->hasFocus());
    // No other tab stop: the window takes the focus.
    button->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), m_window.get());

    button->setEnabled(true);
    // Created after the button, so it comes next in the tab order and is now chosen ahead of the
    // window.
    auto* next = new QPushButton(m_window.get());
    next->setGeometry(150, 150, 20, 20);
    next->show();
    button->setFocus();
    button->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), next);
}

void TestIconButton::disablingMovesTheFocusOnWhoeverHadIt()
{
    // Tab order: before, the button, a control that takes no focus, a hidden one, a
    // disabled one, after. The focus goes to "after", the next tab stop, wherever it was.
    auto* before = new QPushButton(m_window.get());
    CCountingButton* button = makeButton();
    auto* label = new QLabel(QStringLiteral("标签"), m_window.get());
    auto* hidden = new QPushButton(m_window.get());
    auto* disabled = new QPushButton(m_window.get());
    auto* after = new QPushButton(m_window.get());
    // The casts give the braced list one element type; with mixed pointer types the loop wouldn't
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(label),
                       static_cast<QWidget*>(disabled), static_cast<QWidget*>(after)})
        w->show();
    hidden->hide();
    disabled->setEnabled(false);
    // Each call places its second widget right after its first, so the chain has to be built from
    // the front.
    QWidget::setTabOrder(before, button);
    QWidget::setTabOrder(button, label);
    QWidget::setTabOrder(label, hidden);
    QWidget::setTabOrder(hidden, disabled);
    QWidget::setTabOrder(disabled, after);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    // The focus is on another widget, not on the button, and disabling the button must still move
    // it.
    before->setFocus();
    button->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), after);

    // Enabling moves nothing; nor does disabling the window the button sits in, which
    // doesn't disable the button itself.
    button->setEnabled(true);
    before->setFocus();
    QCOMPARE(QApplication::focusWidget(), before);
    auto* holder = new QWidget(m_window.get());
    holder->setGeometry(200, 20, 80, 40);
    auto* inner = new CIconButton(holder);
    inner->setGeometry(0, 0, 40, 20);
    holder->show();
    holder->setEnabled(false);
    // Qt counts a disabled parent against the child, so the button reads as disabled without its
    // own setEnabled() being called. The focus must stay put all the same.
    QVERIFY(!inner->isEnabled());
    QCOMPARE(QApplication::focusWidget(), before);
}

void TestIconButton::defaultButtonProtocol()
{
    CIconButton plain;
    plain.PreSubclassWindow();
    QVERIFY(!plain.IsDefaultButton());
    CIconButton def;
    def.setDefault(true);
    def.PreSubclassWindow();
    QVERIFY(def.IsDefaultButton());
    // Changing the style must update both records of the role, the button's own and Qt's
    // isDefault(); the last call below checks the way back.
    def.SetButtonStyle(CIconButton::BS_PUSHBUTTON);
    QVERIFY(!def.IsDefaultButton());
    QVERIFY(!def.isDefault());
    def.SetButtonStyle(7);  // another kind of button leaves the role
    QVERIFY(!def.IsDefaultButton());
    def.SetButtonStyle(CIconButton::BS_DEFPUSHBUTTON);
    QVERIFY(def.IsDefaultButton());
    QVERIFY(def.isDefault());
}

// Supplies main() with a QApplication. The include after it is needed because classes with
// Q_OBJECT are defined in this source file, so their generated code must be compiled along with
// it.
QTEST_MAIN(TestIconButton)
#include "tst_IconButton.moc"
