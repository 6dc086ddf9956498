// Finding another program's top-level window by its exact title, and showing it again.

#include "platform/X11Windows.h"

#include <QGuiApplication>
#include <QtTest>

#include "XTestWindows.h"

using namespace platform;

// Each test drives the real X display through the shared m_x: it creates windows there and checks
// what the platform functions find or change. initTestCase runs first, and if it fails Qt Test
// runs none of the others.
class TestX11Windows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_x.IsOpen()); }
    void findsOnlyTheExactTitle();
    void showsAHiddenWindowAgain();
    void aWindowThatIsGoneIsNotShown();

private:
    CXTestDisplay m_x;
};

void TestX11Windows::findsOnlyTheExactTitle()
{
    const QString title = QStringLiteral("数码扫描仪");
    QVERIFY(!FindTopLevelWindow(title));
    // One title extends the wanted one and the other is cut short, so a prefix or substring match
    // in either direction would fail here.
    m_x.CreateWindow(QStringLiteral("数码扫描仪 - 副本"));
    m_x.CreateWindow(QStringLiteral("数码扫描"));
    QVERIFY(!FindTopLevelWindow(title));

    const Window window = m_x.CreateWindow(title);
    QCOMPARE(FindTopLevelWindows(title), QList<NativeWindowId>{window});
}

void TestX11Windows::showsAHiddenWindowAgain()
{
    const Window window = m_x.CreateWindow(QStringLiteral("hidden one"));
    m_x.Unmap(window);
    QVERIFY(!m_x.IsShown(window));
    QVERIFY(ShowWindowNormal(window));
    // Checked once, without retrying, so the window must already be shown when ShowWindowNormal
    // returns.
    QVERIFY(m_x.IsShown(window));
}

void TestX11Windows::aWindowThatIsGoneIsNotShown()
{
    // An id that names no window must neither crash nor succeed.
    QVERIFY(!ShowWindowNormal(0x7fffffff));
}

QTEST_MAIN(TestX11Windows)
#include "tst_X11Windows.moc"
