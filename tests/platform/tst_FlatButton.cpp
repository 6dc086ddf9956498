// The plain controls of the templates as they show: a flat push button with its frame at
// rest and sunken while pressed, and a multi-line text box without a horizontal scroll bar.

#include "platform/DialogBuilder.h"
#include "platform/EditBox.h"
#include "platform/FlatButton.h"

#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace platform;

namespace {

constexpr int kFlat = 10;
constexpr int kText = 11;

DialogTemplate Template()
{
    DialogTemplate t;
    t.font = SongTi9();
    t.size = QSize(200, 100);
    t.controls = {
        {kFlat, ControlKind::PushButton, CS_VISIBLE | CS_TABSTOP | CS_FLAT, QStringLiteral("导入图片"),
         QRect(4, 4, 45, 15)},
        {kText,
         ControlKind::Edit,
         CS_VISIBLE | CS_TABSTOP | CS_MULTILINE | CS_READONLY | CS_VSCROLL | CS_AUTOHSCROLL | CS_BORDER,
         {},
         QRect(4, 30, 100, 60)},
    };
    return t;
}

QColor Pixel(QColor colour)
{
    return QColor(colour.rgb());
}

}  // namespace

class TestFlatButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void flatButtonShowsAFrameAndSinksWhenPressed();
    void focusShowsADottedFrameInside();
    void textBoxNeverShowsAHorizontalScrollBar();

private:
    std::unique_ptr<QWidget> m_window;
    CDialogBuilder m_builder;
};

void TestFlatButton::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 250);
    m_builder = CDialogBuilder();
    m_builder.Build(Template(), m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFlatButton::flatButtonShowsAFrameAndSinksWhenPressed()
{
    auto* button = qobject_cast<QPushButton*>(m_builder.control(kFlat));
    QVERIFY(qobject_cast<CFlatButton*>(button));
    const QColor dark = Pixel(button->palette().color(QPalette::Dark));
    const QColor light = Pixel(button->palette().color(QPalette::Light));
    const QColor face = Pixel(button->palette().color(QPalette::Button));
    m_builder.control(kText)->setFocus();  // no focus frame at rest
    const QImage rest = button->grab().toImage();
    const int w = rest.width(), h = rest.height();
    for (const QPoint at : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1)})
        QCOMPARE(rest.pixelColor(at), dark);
    QCOMPARE(rest.pixelColor(1, h / 2), light);
    QCOMPARE(rest.pixelColor(3, 3), face);
    // The caption stands in the middle.
    QRect ink;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x)
            if (rest.pixelColor(x, y) != face)
                ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isNull());
    QVERIFY(qAbs(ink.center().x() - w / 2) <= 2);
    QVERIFY(qAbs(ink.center().y() - h / 2) <= 2);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage pressed = button->grab().toImage();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(pressed.pixelColor(1, h / 2), dark);
    QCOMPARE(pressed.pixelColor(w / 2, 1), dark);
    // Inside the focus frame that the press gave the button, which doesn't move.
    const QRect inside = ink.adjusted(-1, -1, 1, 1) & rest.rect().adjusted(4, 4, -5, -5);
    QCOMPARE(pressed.copy(inside.translated(1, 1)), rest.copy(inside));
}

// Reached with Tab, the button shows a dotted frame three pixels inside its edge in the
// caption's colour, every other pixel; the caption and the face around it stay.
void TestFlatButton::focusShowsADottedFrameInside()
{
    auto* button = qobject_cast<QPushButton*>(m_builder.control(kFlat));
    QWidget* text = m_builder.control(kText);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    text->setFocus();
    const QImage rest = button->grab().toImage();
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    const QImage focused = button->grab().toImage();
    const QColor ink = Pixel(button->palette().color(QPalette::ButtonText));
    const QColor face = Pixel(button->palette().color(QPalette::Button));
    const QRect frame = rest.rect().adjusted(3, 3, -3, -3);
    for (int x = frame.left(); x <= frame.right(); ++x) {
        const bool dot = (x - frame.left()) % 2 == 0;
        QCOMPARE(focused.pixelColor(x, frame.top()), dot ? ink : face);
    }
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        const bool dot = (y - frame.top()) % 2 == 0;
        QCOMPARE(focused.pixelColor(frame.left(), y), dot ? ink : face);
    }
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    QCOMPARE(focused.copy(inside), rest.copy(inside));
}

void TestFlatButton::textBoxNeverShowsAHorizontalScrollBar()
{
    auto* text = qobject_cast<CEditBox*>(m_builder.control(kText));
    QVERIFY(text);
    text->setPlainText(QString(400, QLatin1Char('W')) + QStringLiteral("\n第二行"));
    QCoreApplication::processEvents();
    QVERIFY(!text->horizontalScrollBar()->isVisible());
    QVERIFY(text->verticalScrollBar()->isVisible());
    // The line is cut, not wrapped: it scrolls with the caret.
    QCOMPARE(text->document()->lineCount(), 2);
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfLine);
    text->setTextCursor(cursor);
    QVERIFY(text->horizontalScrollBar()->value() > 0);
}

QTEST_MAIN(TestFlatButton)
#include "tst_FlatButton.moc"
