// The resources, reached by number: the main window's template, the About string, the
// background bitmap and the program's icon; a number that names nothing answers null.

#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QtTest>

using namespace platform;

// Expected values for the main window are spelled out and compared with the template that
// LoadDialogTemplate returns. One test checks the window as a whole, including the number of
// controls, and a table-driven one then checks each control at its place in the list. The bitmap
// is examined twice, as stored bytes and as a loaded image, and the icon by rendering it. Lookups
// that fail must give the null form of their own type.
class TestResources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mainWindowTemplate();
    void mainWindowControlsInTabOrder_data();
    void mainWindowControlsInTabOrder();
    void aboutString();
    void backgroundBitmapIsOneEvenColour();
    void iconIsDrawnAt16Pixels();
    void missingNumbersAnswerNull();
};

void TestResources::mainWindowTemplate()
{
    const DialogTemplate* t = res::LoadDialogTemplate(res::IDD_SCANNER_DIALOG);
    QVERIFY(t);
    QCOMPARE(t->caption, QStringLiteral("数码扫描仪"));
    QCOMPARE(t->size, QSize(664, 317));
    QCOMPARE(t->font.baseUnits, QSize(6, 12));
    QCOMPARE(t->font.pointSize, 9);
    const unsigned window =
        WS_CAPTION | WS_SYSMENU | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_APPWINDOW;
    // Compared for equality, so an extra window style fails as well as a missing one. The controls
    // are checked more loosely, through a mask.
    QCOMPARE(t->styles, window);
    // Matches the number of rows in the table below. Those rows look only at their own places, so
    // an added control would be noticed here.
    QCOMPARE(t->controls.size(), 16);
}

void TestResources::mainWindowControlsInTabOrder_data()
{
    QTest::addColumn<int>("order");  // place in the template, which is the tab order
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("position");
    QTest::addColumn<unsigned>("mustHave");
    // Counts up as rows are added, so the sequence of the calls below is itself the expected tab
    // order. Moving or inserting a call shifts the expected place of everything after it.
    int order = 0;
    // Fills the first two columns and hands back the row, so the caller must stream the remaining
    // four: kind, caption, position and styles. The id doubles as the row's label.
    const auto row = [&order](int id) -> QTestData& {
        return QTest::newRow(QByteArray::number(id)) << order++ << id;
    };
    // Adds the visible and tab-stop styles that every button here must have; callers pass just the
    // extra ones. Captions are decoded as UTF-8.
    const auto button = [&row](int id, const char* caption, QRect at, unsigned styles) {
        row(id) << int(ControlKind::PushButton) << QString::fromUtf8(caption) << at
                << (CS_VISIBLE | CS_TABSTOP | styles);
    };
    button(1000, "扫描", QRect(4, 52, 63, 51), CS_OWNERDRAW);
    button(1003, "识别", QRect(4, 115, 62, 50), CS_OWNERDRAW);
    button(1004, "导入图片", QRect(164, 15, 45, 15), CS_FLAT);
    row(1007) << int(ControlKind::ListView) << QString() << QRect(71, 33, 196, 156)
              << (CS_VISIBLE | CS_BORDER | CS_TABSTOP | CS_ICONVIEW);
    row(1008) << int(ControlKind::Edit) << QString() << QRect(3, 206, 463, 110)
              << (CS_VISIBLE | CS_MULTILINE | CS_READONLY | CS_BORDER | CS_VSCROLL | CS_TABSTOP |
                  CS_AUTOHSCROLL | CS_AUTOVSCROLL | CS_WANTRETURN);
    // No tab stop is asked for here, but one would not fail the test, since only the listed styles
    // are checked.
    row(1015) << int(ControlKind::Static) << QString() << QRect(272, 35, 225, 153)
              << (CS_VISIBLE | CS_ETCHEDFRAME);
    // Ids do not follow the tab order: 1005 comes after 1015, at place 6 counting from 0.
    button(1005, "导出图片", QRect(105, 15, 45, 15), CS_FLAT);
    button(1016, "", QRect(501, 36, 21, 17), CS_FLAT | CS_OWNERDRAW);
    button(1017, "", QRect(522, 36, 21, 17), CS_FLAT | CS_OWNERDRAW);
    button(1018, "文件", QRect(3, 1, 28, 12), CS_OWNERDRAW);
    button(1019, "图像", QRect(31, 1, 26, 12), CS_OWNERDRAW);
    button(1020, "说明", QRect(83, 1, 27, 12), CS_OWNERDRAW);
    button(1021, "", QRect(499, 172, 21, 16), CS_FLAT | CS_OWNERDRAW);
    button(1022, "", QRect(520, 172, 22, 16), CS_FLAT | CS_OWNERDRAW);
    button(1023, "编辑", QRect(57, 1, 26, 12), CS_OWNERDRAW);
    row(1024) << int(ControlKind::ProgressBar) << QString() << QRect(70, 191, 197, 12)
              << (CS_VISIBLE | CS_BORDER | CS_SMOOTH);
}

void TestResources::mainWindowControlsInTabOrder()
{
    QFETCH(int, order);
    QFETCH(int, id);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QRect, position);
    QFETCH(unsigned, mustHave);
    const QList<ControlTemplate>& controls = res::LoadDialogTemplate(res::IDD_SCANNER_DIALOG)->controls;
    const ControlTemplate& control = controls.at(order);
    QCOMPARE(control.id, id);
    QCOMPARE(int(control.kind), kind);
    QCOMPARE(control.caption, caption);
    QCOMPARE(control.position, position);
    // Masking first means that additional styles are accepted: the row for 1004 requires visible,
    // tab stop and flat, and passes whatever else is set.
    QCOMPARE(control.styles & mustHave, mustHave);
}

void TestResources::aboutString()
{
    // The ampersand is part of the stored text and must come through unaltered.
    QCOMPARE(res::LoadString(res::IDS_ABOUTBOX), QStringLiteral("关于本软件(&A)..."));
}

void TestResources::backgroundBitmapIsOneEvenColour()
{
    // A real 24-bit BMP, as stored.
    QFile file(QStringLiteral(":/res/bitmaps/132.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Thirty bytes reach just past the two-byte colour depth at offset 28, which BMP stores low
    // byte first: 24 and 0 give 24. The uchar casts keep a byte above 127 from turning negative.
    const QByteArray header = file.read(30);
    QCOMPARE(header.left(2), QByteArray("BM"));
    QCOMPARE(quint16(uchar(header[28]) | uchar(header[29]) << 8), quint16(24));

    const QImage bitmap = res::LoadBitmap(res::IDB_BACKGROUND);
    QCOMPARE(bitmap.size(), QSize(300, 300));
    // qRgb sets alpha to 255, so the comparison also requires each pixel to be opaque. QFAIL
    // leaves the test at the first difference and reports its position.
    const QRgb colour = qRgb(128, 176, 216);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) != colour)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
}

void TestResources::iconIsDrawnAt16Pixels()
{
    const QIcon icon = res::LoadIcon(res::IDR_MAINFRAME);
    QVERIFY(!icon.isNull());
    const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
    QCOMPARE(drawn.size(), QSize(16, 16));
    // Drawn, not blank: some pixels are opaque.
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += qAlpha(drawn.pixel(x, y)) == 255;
    // Of the 256 pixels more than 30 must be fully opaque; partly transparent edge pixels do not
    // count.
    QVERIFY(opaque > 30);
}

void TestResources::missingNumbersAnswerNull()
{
    QCOMPARE(res::LoadDialogTemplate(4711), nullptr);
    // isNull() is stricter than a comparison: an empty but non-null string would fail, so a
    // missing string stays distinct from an empty one.
    QVERIFY(res::LoadString(4711).isNull());
    QVERIFY(res::LoadBitmap(4711).isNull());
    QVERIFY(res::LoadIcon(4711).isNull());
}

// Creates the application object before the tests run, which the icon test needs because it
// renders a pixmap.
QTEST_MAIN(TestResources)
#include "tst_Resources.moc"
