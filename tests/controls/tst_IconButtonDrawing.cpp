// How an icon button looks, on the pictures it renders of itself: at rest over its
// parent's background, hovered, pressed, with its menu up, checked, disabled and focused;
// where its icon and caption stand; and the parent's snapshot taken once and reused.

#include "IconButtonFixture.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QMenu>
#include <QtTest>

namespace {

// The tests compare these colours exactly, so the background and the two icons must stay clearly
// different from one another: the colour of a pixel is what tells which of them was drawn there.
const QColor kParent(128, 176, 216);
const QColor kHot(200, 30, 30);
const QColor kNormal(30, 30, 200);
// With a 48-pixel icon, this size puts the icon at x = (90 - 48) / 2 = 21. Standing at y = 3, it
// fills rows 3 to 50 and leaves rows 51 to 75 for the caption. Several rectangles below are
// written as plain numbers that rest on this.
const QSize kButton(90, 76);

}  // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, and
// takes the rows for a test from the slot of the same name ending in _data. Helpers such as
// makeButton() must stay out of the slots section.
class TestIconButtonDrawing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void atRestShowsOnlyTheSnapshotIconAndCaption();
    void hoveredHasARaisedFrame();
    void pressedIsSunkenWithIconAndCaptionMoved();
    void menuUpIsDrawnPressed();
    void checkedIsSunkenWithTheHotIconNotMoved();
    void disabledIsEmbossedWithTheCaptionTwice();
    void fillsFollowFocusAndHoverWithoutParentBackground();
    void iconAboveACaptionHasItsTopAtThree();
    void iconWithoutCaption_data();
    void iconWithoutCaption();
    void snapshotIsTakenOnceAndKeptUntilDropped();
    void focusShowsADottedFrameInside_data();
    void focusShowsADottedFrameInside();
    void ampersandUnderlinesTheNextLetter();
    void buttonsShownTogetherShareOneSnapshotPaint();
    void resourceIconsFollowTheDensityTheyPaintAt();

private:
    CCountingButton* makeButton(const QString& caption);

    // Owns the window and, as their Qt parent, the buttons made on it. The tests hold plain
    // pointers to those buttons and never delete them; the pointers are good until cleanup().
    std::unique_ptr<CPaintedParent> m_parent;
};

void TestIconButtonDrawing::init()
{
    m_parent = std::make_unique<CPaintedParent>();
}

void TestIconButtonDrawing::cleanup()
{
    // Destroys the window and its buttons before the next init(). Without this, the assignment
    // there would build the new window while the old one was still on the screen.
    m_parent.reset();
}

// Makes the button most tests start from: captioned, with a hot and a normal icon above the
// caption, over the parent's background. It returns once the window is exposed. Call it once per
// test, since a child added to a parent that is already visible stays hidden until it is shown
// itself.
CCountingButton* TestIconButtonDrawing::makeButton(const QString& caption)
{
    auto* button = new CCountingButton(m_parent.get());
    button->setText(caption);
    button->setGeometry(QRect(QPoint(20, 20), kButton));
    // The hot icon comes first, the normal one second. The tests look for kNormal at rest and for
    // kHot when the button is hovered, pressed or checked.
    button->AssignIcons(SolidIcon(QSize(48, 48), kHot), SolidIcon(QSize(48, 48), kNormal));
    button->SetImagePlacement(CIconButton::IMAGE_ABOVE, true);
    button->UseParentBackground(true);
    m_parent->show();
    // QVERIFY can't be used here, because on failure it returns without a value and this function
    // must return one. qFatal ends the whole run instead.
    if (!QTest::qWaitForWindowExposed(m_parent.get()))
        qFatal("the window was never shown");
    return button;
}

void TestIconButtonDrawing::atRestShowsOnlyTheSnapshotIconAndCaption()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    const QImage shot = Shot(*button);
    const QRect icon = Find(shot, kNormal);
    // The icon is centred across only: QRect(21, 3, 48, 48).
    QCOMPARE(icon, QRect((kButton.width() - 48) / 2, 3, 48, 48));
    QVERIFY(Find(shot, kHot).isNull());
    // No frame: the edges are the parent's, and below the icon only the caption's ink.
    for (const QPoint at : {QPoint(0, 0), QPoint(kButton.width() - 1, kButton.height() - 1),
                            QPoint(0, kButton.height() - 1), QPoint(kButton.width() - 1, 0)})
        QCOMPARE(shot.pixelColor(at), kParent);
    // Counts whatever is neither icon nor background, the blended edge pixels of the letters
    // included. The area outside the icon has 90 * 76 - 48 * 48 = 4536 pixels, so a fill left
    // behind the caption would go far past the upper limit of 400.
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!icon.contains(x, y) && shot.pixelColor(x, y) != kParent)
                ++inked;
    QVERIFY(inked > 10);
    QVERIFY(inked < 400);  // a two-character caption, nothing more
}

void TestIconButtonDrawing::hoveredHasARaisedFrame()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    QTest::mouseMove(button, QPoint(10, 10));
    // The hover state follows from events, so it is waited for; a picture taken straight after the
    // move could still show the button at rest.
    QTRY_VERIFY(button->IsHovered());
    const QImage shot = Shot(*button);
    const QColor light = Pixel(button->palette().color(QPalette::Light));
    const QColor dark = Pixel(button->palette().color(QPalette::Dark));
    const int w = kButton.width(), h = kButton.height();
    // The frame is one pixel thick: (0, 0) has the light colour while (1, 1) is background again.
    // The two corners where light and dark edges meet, (89, 0) and (0, 75), are dark.
    QCOMPARE(shot.pixelColor(0, 0), light);
    QCOMPARE(shot.pixelColor(w / 2, 0), light);
    QCOMPARE(shot.pixelColor(0, h / 2), light);
    QCOMPARE(shot.pixelColor(w - 1, h / 2), dark);
    QCOMPARE(shot.pixelColor(w / 2, h - 1), dark);
    QCOMPARE(shot.pixelColor(w - 1, 0), dark);  // the right edge runs the full height
    QCOMPARE(shot.pixelColor(0, h - 1), dark);  // and the bottom the full width
    QCOMPARE(shot.pixelColor(1, 1), kParent);
    // Hovered shows the hot icon, unmoved.
    QCOMPARE(Find(shot, kHot), QRect((w - 48) / 2, 3, 48, 48));
}

void TestIconButtonDrawing::pressedIsSunkenWithIconAndCaptionMoved()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    const QImage rest = Shot(*button);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    const QImage pressed = Shot(*button);
    // The picture is already taken, so the button is released before anything is compared. A
    // failing QCOMPARE leaves the function at once and would otherwise leave the button held down.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));

    const QColor light = Pixel(button->palette().color(QPalette::Light));
    const QColor dark = Pixel(button->palette().color(QPalette::Dark));
    QCOMPARE(pressed.pixelColor(kButton.width() / 2, 0), dark);
    QCOMPARE(pressed.pixelColor(0, kButton.height() / 2), dark);
    QCOMPARE(pressed.pixelColor(kButton.width() - 1, kButton.height() / 2), light);
    QCOMPARE(pressed.pixelColor(kButton.width() / 2, kButton.height() - 1), light);
    // The icon goes from (21, 3) at rest to (22, 4), and changes from the normal to the hot one.
    QCOMPARE(Find(pressed, kHot), Find(rest, kNormal).translated(1, 1));
    // The caption moved with it: the picture below the icon is the resting one, one pixel on
    // (inside the focus frame that the press gave the button, which doesn't move).
    const QRect below(4, 53, kButton.width() - 9, kButton.height() - 58);
    // The resting part covers columns 4 to 84 and rows 53 to 70, the shifted one columns 5 to 85
    // and rows 54 to 71. Both stay inside the focus frame, which runs along columns 3 and 86 and
    // rows 3 and 72.
    QCOMPARE(pressed.copy(below.translated(1, 1)), rest.copy(below));
}

void TestIconButtonDrawing::menuUpIsDrawnPressed()
{
    CCountingButton* button = makeButton(QStringLiteral("文件"));
    QCOMPARE(button->AttachMenu(135, m_parent.get(), true, 0, QSize(16, 16), Qt::magenta, true),
             CIconButton::RESULT_OK);
    const QImage rest = Shot(*button);
    QImage whileUp;
    bool shownWhileUp = false;
    // Queued before the click because it has to fire inside it, while the menu is up. Nothing runs
    // the event loop between the click and the checks after it, so if the timer hasn't fired by
    // then, shownWhileUp is still false and the test fails there. The lambda holds references to
    // locals and must not run after the function has returned.
    QTimer::singleShot(0, [&] {
        QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        shownWhileUp = button->IsMenuShown();
        whileUp = Shot(*button);
        // Closing the menu lets the click below come to its end. The cast gives null when no popup
        // is up or it isn't a QMenu, and then there is nothing to close.
        if (popup)
            popup->close();
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(shownWhileUp);
    QVERIFY(!button->IsMenuShown());
    const QColor dark = Pixel(button->palette().color(QPalette::Dark));
    QCOMPARE(whileUp.pixelColor(kButton.width() / 2, 0), dark);
    QCOMPARE(Find(whileUp, kHot), Find(rest, kNormal).translated(1, 1));
}

void TestIconButtonDrawing::checkedIsSunkenWithTheHotIconNotMoved()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    button->setCheckable(true);
    button->PreSubclassWindow();
    const QImage rest = Shot(*button);
    button->SetChecked(1, true);
    const QImage checked = Shot(*button);
    QCOMPARE(checked.pixelColor(kButton.width() / 2, 0), Pixel(button->palette().color(QPalette::Dark)));
    // The same rectangle in both pictures: unlike a press, being checked changes the icon but
    // doesn't shift it by a pixel.
    QCOMPARE(Find(checked, kHot), Find(rest, kNormal));
    // Columns 2 to 87 and rows 53 to 72, clear of the one-pixel edge. This takes in places where a
    // focus frame would run, so the button's focus must not change between the two pictures.
    const QRect below(2, 53, kButton.width() - 4, kButton.height() - 56);
    QCOMPARE(checked.copy(below), rest.copy(below));
}

void TestIconButtonDrawing::disabledIsEmbossedWithTheCaptionTwice()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    const QColor light = Pixel(button->palette().color(QPalette::Light));
    const QColor dark = Pixel(button->palette().color(QPalette::Dark));
    button->setEnabled(false);
    const QImage shot = Shot(*button);
    QVERIFY(Find(shot, kNormal).isNull());
    QVERIFY(Find(shot, kHot).isNull());
    // Columns 21 to 68 and rows 3 to 50. The caption is drawn in the same shadow colour, so the
    // box found for that colour can reach beyond the icon; it is cut to this place before it is
    // compared.
    const QRect iconPlace((kButton.width() - 48) / 2, 3, 48, 48);
    // The icon's shape in shadow colour at its place, the highlight showing one pixel on.
    QCOMPARE(Find(shot, dark) & iconPlace, iconPlace);
    // The icon ends at (68, 50), so the highlight is looked for at (69, 51), just outside the
    // shadow shape.
    QCOMPARE(shot.pixelColor(iconPlace.bottomRight() + QPoint(1, 1)), light);
    // The caption: shadow-coloured ink, with highlight-coloured ink right and below it.
    const QRect caption(0, 52, kButton.width(), kButton.height() - 52);
    // The cut starts at row 52 because the icon's highlight reaches row 51 and would otherwise be
    // counted as caption ink.
    const QImage captionShot = shot.copy(caption);
    const QRect shadowInk = Find(captionShot, dark);
    const QRect lightInk = Find(captionShot, light);
    QVERIFY(!shadowInk.isNull());
    // Only the lower right corners are compared, where the highlight sticks out by one pixel;
    // elsewhere the two copies of the caption overlap.
    QCOMPARE(lightInk.bottomRight(), shadowInk.bottomRight() + QPoint(1, 1));
    QVERIFY(Find(captionShot, button->StateColor(CIconButton::NORMAL_TEXT)).isNull());
}

void TestIconButtonDrawing::fillsFollowFocusAndHoverWithoutParentBackground()
{
    auto* button = new CCountingButton(m_parent.get());
    button->setGeometry(20, 20, 40, 30);
    // Three different colours, one for each state, so the pixel at the middle of the 40 by 30
    // button tells which fill was used. The button has no caption or icon that could cover that
    // pixel.
    const QColor focus(250, 240, 10), hot(10, 240, 250), normal(100, 100, 100);
    button->SetStateColor(CIconButton::FOCUS_BACK, focus, false);
    button->SetStateColor(CIconButton::HOT_BACK, hot, false);
    button->SetStateColor(CIconButton::NORMAL_BACK, normal, false);
    // Takes the focus first, so that the button can be seen without it.
    auto* other = new QPushButton(m_parent.get());
    other->setGeometry(100, 100, 20, 20);
    m_parent->show();
    // Being exposed isn't enough here: a widget has the keyboard focus only while its window is
    // the active one.
    QVERIFY(QTest::qWaitForWindowActive(m_parent.get()));
    other->setFocus();
    QCOMPARE(Shot(*button).pixelColor(20, 15), normal);
    button->setFocus();
    QCOMPARE(Shot(*button).pixelColor(20, 15), focus);
    // The button still has the focus, so this also shows that the hover fill wins over the focus
    // fill.
    QTest::mouseMove(button, QPoint(20, 15));
    QTRY_VERIFY(button->IsHovered());
    QCOMPARE(Shot(*button).pixelColor(20, 15), hot);
}

void TestIconButtonDrawing::iconAboveACaptionHasItsTopAtThree()
{
    CCountingButton* button = makeButton(QStringLiteral("扫描"));
    const QImage shot = Shot(*button);
    QCOMPARE(Find(shot, kNormal).top(), 3);
    // The caption is centred in the part from y = 48 down.
    QRect ink;
    // Starts at row 51, the first one below the icon, so that whatever isn't background is caption
    // ink.
    for (int y = 51; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) != kParent)
                ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isNull());
    // The middle expected is (48 + 76) / 2 = 62, not the 63 that the free space below the icon
    // would give. The two pixels of leeway allow for the shapes of the letters.
    QVERIFY(qAbs((ink.top() + ink.bottom()) / 2 - (48 + kButton.height()) / 2) <= 2);
    QVERIFY(qAbs((ink.left() + ink.right()) / 2 - kButton.width() / 2) <= 2);
}

void TestIconButtonDrawing::iconWithoutCaption_data()
{
    // The placement travels as an int, which Qt Test can store without registering the enum type,
    // and is cast back where it is used.
    QTest::addColumn<int>("placement");
    QTest::addColumn<QPoint>("topLeft");
    const QSize button(32, 40);
    // (32 - 24) / 2 = 4 and (40 - 24) / 2 = 8, so the icon stands at (4, 8). The last row keeps
    // the 4 but has its top at 0.
    const QPoint centred((button.width() - 24) / 2, (button.height() - 24) / 2);
    QTest::newRow("left") << int(CIconButton::IMAGE_LEFT) << centred;
    QTest::newRow("above") << int(CIconButton::IMAGE_ABOVE) << centred;
    QTest::newRow("right: across only, at the top")
        << int(CIconButton::IMAGE_RIGHT) << QPoint(centred.x(), 0);
}

void TestIconButtonDrawing::iconWithoutCaption()
{
    QFETCH(int, placement);
    QFETCH(QPoint, topLeft);
    auto* button = new CCountingButton(m_parent.get());
    button->setGeometry(20, 20, 32, 40);
    // Only one icon is given, and it is the one shown at rest, so the test looks for kHot although
    // nothing hovers over the button.
    button->AssignIcons(SolidIcon(QSize(24, 24), kHot));
    QCOMPARE(button->SetImagePlacement(static_cast<unsigned char>(placement), true), CIconButton::RESULT_OK);
    button->UseParentBackground(true);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    QCOMPARE(Find(Shot(*button), kHot), QRect(topLeft, QSize(24, 24)));
}

void TestIconButtonDrawing::snapshotIsTakenOnceAndKeptUntilDropped()
{
    CCountingButton* button = makeButton(QString());
    m_parent->SetColour(Qt::darkGreen);
    // Waits until the parent has repainted itself in the new colour, so that this paint isn't
    // counted as the snapshot after the reset below.
    QTRY_VERIFY(m_parent->paints > 0);
    m_parent->paints = 0;
    // The argument doesn't switch the parent's background on or off. With false as with true, the
    // old snapshot is dropped and the next picture is made over a new one.
    button->UseParentBackground(false);
    QCOMPARE(Shot(*button).pixelColor(1, 1), QColor(Qt::darkGreen));
    QCOMPARE(m_parent->paints, 1);  // the snapshot

    // Later paints copy the snapshot: the parent is not read again, not even after it has
    // changed its picture.
    m_parent->SetColour(Qt::yellow);
    // The snapshot accounts for the first paint, so a count above 1 means the parent has also
    // painted itself yellow. From here on the count must stand still.
    QTRY_VERIFY(m_parent->paints > 1);
    const int parentPaints = m_parent->paints;
    for (int i = 0; i < 3; ++i) {
        button->update();
        QCOMPARE(Shot(*button).pixelColor(1, 1), QColor(Qt::darkGreen));
    }
    // Hovering brings in a change of state as well, which must not make the button read the parent
    // again either.
    QTest::mouseMove(button, QPoint(10, 10));
    QTRY_VERIFY(button->IsHovered());
    QTRY_VERIFY(button->paints > 0);
    QCOMPARE(m_parent->paints, parentPaints);

    // Only now does the button pick up the yellow that its parent has been showing for a while.
    button->UseParentBackground(true);
    QCOMPARE(Shot(*button).pixelColor(1, 1), QColor(Qt::yellow));
}

void TestIconButtonDrawing::focusShowsADottedFrameInside_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("parentBackground");
    QTest::newRow("caption over the parent's background") << QStringLiteral("说明") << false << true;
    QTest::newRow("icon and caption") << QStringLiteral("扫描") << true << true;
    QTest::newRow("caption over its own fill") << QStringLiteral("说明") << false << false;
}

// Focused, the button shows a dotted frame three pixels inside its edge in the caption's
// colour, every other pixel; nothing else of it changes.
void TestIconButtonDrawing::focusShowsADottedFrameInside()
{
    QFETCH(QString, caption);
    QFETCH(bool, icon);
    QFETCH(bool, parentBackground);
    auto* button = new CCountingButton(m_parent.get());
    button->setText(caption);
    button->setGeometry(QRect(QPoint(20, 20), kButton));
    if (icon)
        button->AssignIcons(SolidIcon(QSize(24, 24), kHot));
    if (parentBackground)
        button->UseParentBackground(false);
    // Set explicitly so that the dots have a known colour, different from the background and the
    // icon.
    const QColor ink(15, 15, 60);
    button->SetStateColor(CIconButton::NORMAL_TEXT, ink, false);
    auto* other = new QPushButton(m_parent.get());
    other->setGeometry(200, 150, 20, 20);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowActive(m_parent.get()));
    other->setFocus();
    const QImage rest = Shot(*button);
    button->setFocus();
    QVERIFY(button->hasFocus());
    const QImage focused = Shot(*button);

    const QRect frame = QRect(QPoint(), kButton).adjusted(3, 3, -3, -3);
    // The edge test alone would also accept points on the edge lines drawn further out, such as
    // (3, 0); contains() keeps to the frame itself.
    const auto onFrame = [&](int x, int y) {
        const bool edge = x == frame.left() || x == frame.right() || y == frame.top() || y == frame.bottom();
        return edge && frame.contains(x, y);
    };
    // Taken from the picture without focus. Where the icon lies over the frame, a dot may be
    // hidden, so such pixels are left out of the check.
    const QRect iconRect = icon ? Find(rest, kHot) : QRect();
    int dots = 0;
    for (int y = 0; y < kButton.height(); ++y) {
        for (int x = 0; x < kButton.width(); ++x) {
            // Counted from the frame's corner: (3, 3) gives 0 and is a dot, (4, 3) gives 1 and is
            // a gap, (5, 3) gives 2 and is a dot. The same sum carries the pattern round the
            // corners without a break.
            const bool dot = onFrame(x, y) && (x - frame.left() + y - frame.top()) % 2 == 0;
            const bool iconHere = iconRect.contains(x, y);
            if (dot && !iconHere) {
                QCOMPARE(focused.pixelColor(x, y), ink);
                ++dots;
            } else if (!dot && parentBackground) {
                // Nothing else changes; over a fill of its own, the focus fill may.
                QCOMPARE(focused.pixelColor(x, y), rest.pixelColor(x, y));
            }
        }
    }
    // The frame is 84 by 70, which makes 304 pixels round and 152 dots. The icon can hide only a
    // few of them, so more than 90 must be left; this also catches a loop that compared nothing.
    QVERIFY(dots > kButton.width());
    if (parentBackground) {
        // Between two dots the background shows through.
        QCOMPARE(focused.pixelColor(frame.left() + 1, frame.top()), kParent);
        QCOMPARE(focused.pixelColor(frame.left(), frame.top() + 1), kParent);
    }
}

void TestIconButtonDrawing::ampersandUnderlinesTheNextLetter()
{
    // Two buttons with the same caption but for the "&": the letters stand at the same
    // places, and the marked one has its underline below them besides.
    auto* plain = new CCountingButton(m_parent.get());
    auto* marked = new CCountingButton(m_parent.get());
    plain->setText(QStringLiteral("Scan"));
    marked->setText(QStringLiteral("&Scan"));
    for (CIconButton* b : {static_cast<CIconButton*>(plain), static_cast<CIconButton*>(marked)}) {
        b->setGeometry(QRect(QPoint(20, 20), kButton));
        b->SetStateColor(CIconButton::NORMAL_TEXT, Qt::black, false);
        b->UseParentBackground(false);
        b->setFocusPolicy(Qt::NoFocus);  // no focus frame in either
    }
    // The first button ends above y = 96, so the two don't overlap. The pictures are in each
    // button's own coordinates and can still be compared point by point.
    marked->move(20, 110);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    const QImage plainShot = Shot(*plain);
    const QImage markedShot = Shot(*marked);
    // Takes in only pure black; paler pixels at the edges of the letters don't count, here or in
    // the comparisons below.
    const QRect letters = Find(plainShot, Qt::black);
    QVERIFY(!letters.isEmpty());
    // No "&" drawn: the same ink wherever the plain caption has ink.
    for (int y = letters.top(); y <= letters.bottom(); ++y)
        for (int x = letters.left(); x <= letters.right(); ++x)
            if (plainShot.pixelColor(x, y) == QColor(Qt::black))
                QCOMPARE(markedShot.pixelColor(x, y), QColor(Qt::black));
    const QRect markedInk = Find(markedShot, Qt::black);
    QVERIFY2(markedInk.bottom() > letters.bottom() || markedInk.height() > letters.height(),
             "an underline below the letters");
    // The underline sits under the first letter only, not under the whole caption.
    int underlined = 0;
    // The lowest black row of the marked caption is the underline, since "Scan" has no letter
    // reaching below the line. One letter of four should take well under half of the caption's
    // width.
    for (int x = 0; x < kButton.width(); ++x)
        if (markedShot.pixelColor(x, markedInk.bottom()) == QColor(Qt::black))
            ++underlined;
    QVERIFY(underlined > 2);
    QVERIFY(underlined < letters.width() / 2);
}

// Buttons that show the parent's background and are shown together have the parent paint
// itself once for all their snapshots, as often as for one button alone; each keeps its own
// snapshot afterwards.
void TestIconButtonDrawing::buttonsShownTogetherShareOneSnapshotPaint()
{
    // Shows the given number of buttons on a window that isn't visible yet, and returns how often
    // the parent painted along with the buttons. The buttons belong to that parent and live no
    // longer than it does.
    const auto paintsToShow = [](CPaintedParent& parent, int buttons) {
        std::vector<CCountingButton*> made;
        for (int i = 0; i < buttons; ++i) {
            auto* button = new CCountingButton(&parent);
            // The buttons are 90 wide but only 60 apart, so neighbours overlap by 30 columns. The
            // point checked near the lower right corner of the first three therefore lies under
            // the next button, and has to show the parent all the same.
            button->setGeometry(QRect(QPoint(10 + 60 * i, 20 + 7 * i), kButton));
            button->UseParentBackground(true);
            made.push_back(button);
        }
        parent.show();
        if (!QTest::qWaitForWindowExposed(&parent))
            qFatal("the window was never shown");
        for (CCountingButton* button : made) {
            if (!QTest::qWaitFor([button] { return button->paints > 0; }, 5000))
                qFatal("a button was never painted");
        }
        // Gives paints still waiting in the event queue time to arrive, so that they are in the
        // count.
        QTest::qWait(20);
        return std::make_pair(parent.paints, made);
    };
    // The number of paints for one button is measured, not written down, because the window system
    // may ask for more than one when a window is shown.
    CPaintedParent alone;
    const int paintsForOne = paintsToShow(alone, 1).first;
    m_parent->SetColour(Qt::darkGreen);
    const auto [paintsForFour, buttons] = paintsToShow(*m_parent, 4);
    QCOMPARE(paintsForFour, paintsForOne);
    for (CCountingButton* button : buttons) {
        const QImage shot = Shot(*button);
        QCOMPARE(shot.pixelColor(1, 1), QColor(Qt::darkGreen));
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(Qt::darkGreen));
    }

    // One button's snapshot taken anew leaves the others' as they were.
    m_parent->SetColour(Qt::yellow);
    // The parent is yellow for all of them now, but only this button drops its snapshot; the other
    // three must go on showing dark green.
    buttons[1]->UseParentBackground(true);
    QCOMPARE(Shot(*buttons[1]).pixelColor(1, 1), QColor(Qt::yellow));
    for (int i : {0, 2, 3})
        QCOMPARE(Shot(*buttons[i]).pixelColor(1, 1), QColor(Qt::darkGreen));
}

void TestIconButtonDrawing::resourceIconsFollowTheDensityTheyPaintAt()
{
    CCountingButton* button = makeButton(QString());
    QCOMPARE(button->LoadIcons(res::IDI_SAVE_TEXT, CIconButton::AUTO_GRAY_ICON), int(CIconButton::RESULT_OK));
    // Painted for a screen of each density (as on a window moved between screens), the
    // icon is the drawing made for it, of the same size on the screen.
    for (const qreal ratio : {2.0, 1.5, 1.0}) {
        // The picture has the button's size times the density: 135 by 114 pixels at 1.5. With the
        // ratio set on it before rendering, it still measures 90 by 76 to the button.
        QPixmap onScreen((QSizeF(button->size()) * ratio).toSize());
        onScreen.setDevicePixelRatio(ratio);
        button->render(&onScreen);
        // The size on the screen stays at 24 by 24 while the image behind it has 48, 36 and then
        // 24 pixels a side.
        QCOMPARE(button->IconSize(0), QSize(24, 24));
        QCOMPARE(button->Icon(0).devicePixelRatio(), ratio);
        QCOMPARE(button->Icon(0).size(), QSize(24, 24) * ratio);
        QCOMPARE(button->Icon(1).size(), QSize(24, 24) * ratio);
        // Compares the image itself, so an icon of the right size that was merely scaled from
        // another density would not pass.
        QCOMPARE(button->Icon(0), res::LoadIconImage(res::IDI_SAVE_TEXT, ratio));
    }
}

// The class is defined in this source file, so its generated meta-object code has to be included
// here, after the definition.
QTEST_MAIN(TestIconButtonDrawing)
#include "tst_IconButtonDrawing.moc"
