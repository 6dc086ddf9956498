// Books under the camera: a curled page comes out of 拉直裁切 and 书页拆分 read by tesseract
// as well as the same page printed flat; a flat page, a table and a page of a few lines
// are left as they are; a spread's two pages are written beside the untouched picture,
// left and right, numbered on a clash, and a picture without a spread writes nothing.

#include "BookPhoto.h"
#include "DocumentPhoto.h"
#include "FullDisk.h"
#include "PageScene.h"
#include "PictureFixtures.h"

#include "page/BookPages.h"
#include "page/PageStraightener.h"

#include <QDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

namespace {

// A curled page is read within this of the flat page.
constexpr double kCurledGoal = 0.02;
constexpr int kTestLines = 14;

booktest::BookRecipe Recipe(booktest::Script script, double curl, bool spread)
{
    booktest::BookRecipe recipe;
    recipe.script = script;
    recipe.curl = curl;
    recipe.spread = spread;
    recipe.facingPage = !spread;
    recipe.lines = kTestLines;
    recipe.seed = 40 + quint32(curl * 100);
    return recipe;
}

double ErrorRate(const booktest::BookPage& page, const QImage& picture, booktest::Script script)
{
    return documenttest::CharacterErrorRate(page.text,
                                            booktest::ReadText(picture, booktest::LanguageOf(script)));
}

// A ruled table of short entries: lines of print too short and too few to fit a sheet to.
QImage FlatTable()
{
    QImage table(900, 700, QImage::Format_RGB888);
    table.fill(QColor(246, 244, 238));
    QPainter painter(&table);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    for (int row = 0; row <= 6; ++row)
        painter.drawLine(60, 80 + row * 90, 840, 80 + row * 90);
    for (int column = 0; column <= 4; ++column)
        painter.drawLine(60 + column * 195, 80, 60 + column * 195, 620);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    painter.setFont(font);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 4; ++column)
            painter.drawText(QPointF(80 + column * 195, 135 + row * 90),
                             QStringLiteral("item %1").arg(row * 4 + column));
    return table;
}

QString Write(const QDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

}  // namespace

class TestBookPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void curledPageIsReadAsTheFlatOne_data();
    void curledPageIsReadAsTheFlatOne();
    void spreadIsReadPageByPage();
    void curledLinesComeOutStraight();
    void flatPageIsLeftAsItIs_data();
    void flatPageIsLeftAsItIs();
    void spreadsPagesAreWrittenBesideThePicture();
    void pictureWithoutSpreadWritesNothing();
    void deskIsNoPageByItsPrint_data();
    void deskIsNoPageByItsPrint();
    void spreadThatCantBeWrittenWholeLeavesNothing();
};

void TestBookPages::curledPageIsReadAsTheFlatOne_data()
{
    QTest::addColumn<int>("script");
    QTest::addColumn<double>("curl");
    QTest::addColumn<bool>("sideways");
    QTest::newRow("English, curled") << int(booktest::Script::English) << 0.12 << false;
    QTest::newRow("Simplified Chinese, strongly curled")
        << int(booktest::Script::Simplified) << 0.15 << false;
    // The camera held across the book: the lines run down the photo, and the page keeps
    // the way it lies (a quarter turn after it makes it upright).
    QTest::newRow("English, curled, turned a quarter") << int(booktest::Script::English) << 0.12 << true;
}

// Through 拉直裁切: the page fills the frame (the facing page shows beside it), so it is
// found by its print, and its bowed lines come out straight.
void TestBookPages::curledPageIsReadAsTheFlatOne()
{
    QFETCH(int, script);
    QFETCH(double, curl);
    QFETCH(bool, sideways);
    const auto kind = booktest::Script(script);
    const booktest::BookPhoto photo = booktest::MakeBookPhoto(Recipe(kind, curl, false));
    const QTransform quarter = QTransform().rotate(90);
    QTemporaryDir folder;
    const QString picture = Write(QDir(folder.path()), QStringLiteral("page.jpg"),
                                  sideways ? EncodeJpeg(photo.photo.transformed(quarter)) : photo.jpeg);
    const page::StraightenOutcome outcome = page::StraightenPictureFile(picture);
    QCOMPARE(outcome.result, page::EStraightenResult::Written);
    QImage straightened(outcome.path, "JPEG");
    if (sideways)
        straightened = straightened.transformed(quarter.inverted());
    const booktest::BookPage& page = photo.pages.front();
    const double flat = ErrorRate(page, page.flat, kind);
    const double raw = ErrorRate(page, photo.photo.copy(page.inPhoto), kind);
    const double made = ErrorRate(page, straightened, kind);
    qInfo("character error rate: flat %.3f, photo %.3f, straightened %.3f", flat, raw, made);
    QVERIFY2(made <= flat + kCurledGoal,
             qPrintable(QStringLiteral("%1 against the flat page's %2").arg(made).arg(flat)));
}

// Through 书页拆分: the left page's file holds the left page's text, the right one's the
// right page's, each read as well as the page printed flat.
void TestBookPages::spreadIsReadPageByPage()
{
    const booktest::BookPhoto photo = booktest::MakeBookPhoto(Recipe(booktest::Script::English, 0.12, true));
    QTemporaryDir folder;
    const QString picture = Write(QDir(folder.path()), QStringLiteral("book.jpg"), photo.jpeg);
    const page::SplitOutcome outcome = page::SplitSpreadFile(picture);
    QCOMPARE(outcome.result, page::ESplitResult::Written);
    const QString files[2] = {outcome.left, outcome.right};
    for (int side = 0; side < 2; ++side) {
        const booktest::BookPage& page = photo.pages[std::size_t(side)];
        const double flat = ErrorRate(page, page.flat, booktest::Script::English);
        const double made = ErrorRate(page, QImage(files[side], "JPEG"), booktest::Script::English);
        qInfo("page %d: character error rate flat %.3f, split %.3f", side, flat, made);
        QVERIFY2(made <= flat + kCurledGoal, qPrintable(files[side]));
    }
}

// The share of the rows between a page's first and last line of print that hold no print:
// the gaps between straight lines run right across the page, a bowed line's fill them.
double ClearRowShare(const QImage& page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    std::vector<int> dark(std::size_t(grey.height()), 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dark[std::size_t(y)] += row[x] < 110;
    }
    const auto printed = [&](int y) { return dark[std::size_t(y)] > grey.width() / 200; };
    int first = 0, last = grey.height() - 1;
    while (first < last && !printed(first))
        ++first;
    while (last > first && !printed(last))
        --last;
    int clear = 0;
    for (int y = first; y <= last; ++y)
        clear += !printed(y);
    return double(clear) / std::max(1, last - first + 1);
}

void TestBookPages::curledLinesComeOutStraight()
{
    booktest::BookRecipe recipe = Recipe(booktest::Script::English, 0.26, false);
    recipe.lines = 0;
    recipe.gutter = 0.2;
    const booktest::BookPhoto photo = booktest::MakeBookPhoto(recipe);
    const booktest::BookPage& page = photo.pages.front();
    const std::optional<page::PageCorners> corners = page::FindTextPageIn(photo.photo);
    QVERIFY2(corners, "the page was not found by its print");
    const QImage straightened = page::StraightenedPage(photo.photo, *corners);
    const QImage flattened = page::FlattenedPage(straightened);
    const double flat = ClearRowShare(page.flat), curled = ClearRowShare(straightened),
                 made = ClearRowShare(flattened);
    qInfo("rows clear of print: flat page %.2f, curled %.2f, flattened %.2f", flat, curled, made);
    QVERIFY2(curled < 0.75 * flat, "the photo's lines are not bowed: the test shows nothing");
    QVERIFY2(made >= 0.9 * flat, "the flattened lines still bow");
    // The paper foreshortened near the spine is stretched out again.
    QVERIFY(flattened.width() > straightened.width());
}

void TestBookPages::flatPageIsLeftAsItIs_data()
{
    QTest::addColumn<QImage>("page");
    booktest::BookRecipe recipe;
    const booktest::BookPhoto book = booktest::MakeBookPhoto(recipe);
    QTest::newRow("a page of text") << book.pages.front().flat.convertToFormat(QImage::Format_RGB888);
    QTest::newRow("a table") << FlatTable();
    recipe.lines = 3;
    QTest::newRow("three lines") << booktest::MakeBookPhoto(recipe).pages.front().flat.convertToFormat(
        QImage::Format_RGB888);
    // A photo of the flat page, with its noise and blur, turned a little on the desk.
    recipe.lines = 0;
    recipe.spread = false;
    recipe.turn = 1.0;
    const booktest::BookPhoto photo = booktest::MakeBookPhoto(recipe);
    QTest::newRow("a photo of a flat page") << photo.photo.copy(photo.pages.front().inPhoto);
}

void TestBookPages::flatPageIsLeftAsItIs()
{
    QFETCH(QImage, page);
    const QImage flattened = page::FlattenedPage(page);
    QCOMPARE(flattened.size(), page.size());
    QVERIFY2(flattened.convertToFormat(QImage::Format_RGB888) == page.convertToFormat(QImage::Format_RGB888),
             "a flat page was resampled");
}

void TestBookPages::spreadsPagesAreWrittenBesideThePicture()
{
    booktest::BookRecipe recipe = Recipe(booktest::Script::Simplified, 0.06, true);
    recipe.lines = 0;
    const booktest::BookPhoto photo = booktest::MakeBookPhoto(recipe);
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString picture = Write(dir, QStringLiteral("书.jpg"), photo.jpeg);
    // A file of the left page's name is there already: it is kept, the new one numbered.
    Write(dir, QStringLiteral("书-左页.jpg"), QByteArray("someone else's"));
    const page::SplitOutcome outcome = page::SplitSpreadFile(picture);
    QCOMPARE(outcome.result, page::ESplitResult::Written);
    QCOMPARE(outcome.left, dir.filePath(QStringLiteral("书-左页-2.jpg")));
    QCOMPARE(outcome.right, dir.filePath(QStringLiteral("书-右页.jpg")));
    QCOMPARE(ReadFileBytes(dir.filePath(QStringLiteral("书-左页.jpg"))), QByteArray("someone else's"));
    QCOMPARE(ReadFileBytes(picture), photo.jpeg);
    const QImage left(outcome.left, "JPEG"), right(outcome.right, "JPEG");
    QVERIFY(!left.isNull() && !right.isNull());
    // Each is one page: taller than wide, and narrower than the spread's half.
    for (const QImage& page : {left, right}) {
        QVERIFY(page.height() > page.width());
        QVERIFY(page.width() < photo.photo.width() / 2 + 2);
    }
}

void TestBookPages::pictureWithoutSpreadWritesNothing()
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    booktest::BookRecipe recipe;
    recipe.spread = false;
    const QString single = Write(dir, QStringLiteral("page.jpg"), booktest::MakeBookPhoto(recipe).jpeg);
    QCOMPARE(page::SplitSpreadFile(single).result, page::ESplitResult::NoSpread);
    QImage blank(800, 600, QImage::Format_RGB888);
    blank.fill(QColor(240, 240, 236));
    const QString empty = Write(dir, QStringLiteral("blank.jpg"), EncodeJpeg(blank));
    QCOMPARE(page::SplitSpreadFile(empty).result, page::ESplitResult::NoSpread);
    const QString broken = Write(dir, QStringLiteral("broken.jpg"), QByteArray("not a picture"));
    QCOMPARE(page::SplitSpreadFile(broken).result, page::ESplitResult::NoPicture);
    QCOMPARE(
        dir.entryList(QDir::Files, QDir::Name),
        (QStringList{QStringLiteral("blank.jpg"), QStringLiteral("broken.jpg"), QStringLiteral("page.jpg")}));
}

void TestBookPages::deskIsNoPageByItsPrint_data()
{
    QTest::addColumn<int>("desk");
    QTest::newRow("plain") << int(pagetest::DeskKind::Plain);
    QTest::newRow("wood, its grain like lines") << int(pagetest::DeskKind::Wood);
    QTest::newRow("dark, its noise like print") << int(pagetest::DeskKind::Dark);
}

// The grain of a wooden desk and the noise on a dark one break into marks as print does,
// but they are no paper: neither a page nor a spread is found there.
void TestBookPages::deskIsNoPageByItsPrint()
{
    QFETCH(int, desk);
    // With the camera's noise, which breaks the grain into marks.
    QImage photo =
        pagetest::Desk(QSize(640, 480), pagetest::DeskKind(desk)).convertToFormat(QImage::Format_RGB888);
    QRandomGenerator noise(7);
    for (int y = 0; y < photo.height(); ++y) {
        uchar* row = photo.scanLine(y);
        for (int x = 0; x < photo.width() * 3; ++x)
            row[x] = uchar(std::clamp(int(row[x]) + int(noise.bounded(25)) - 12, 0, 255));
    }
    QVERIFY(!page::FindTextPageIn(photo));
    QVERIFY(!page::FindSpreadIn(photo));
}

// Room for the left page's file but not for the right's: the left one is taken back, so
// the folder holds the picture alone, as before.
void TestBookPages::spreadThatCantBeWrittenWholeLeavesNothing()
{
    QTemporaryDir trial;
    qint64 left = 0, right = 0;
    QByteArray jpeg;
    // A spread whose left page ends early, so that its file is the smaller.
    const booktest::BookPhoto photo = booktest::MakeBookPhoto(booktest::BookRecipe());
    QImage shorter = photo.photo.convertToFormat(QImage::Format_RGB888);
    const QRect leftPage = photo.pages.front().inPhoto;
    QPainter(&shorter).fillRect(QRect(leftPage.left(), leftPage.top() + leftPage.height() * 7 / 10,
                                      leftPage.width() * 9 / 10, leftPage.height() * 3 / 10),
                                QColor(246, 244, 238));
    jpeg = EncodeJpeg(shorter);
    const page::SplitOutcome trialSplit =
        page::SplitSpreadFile(Write(QDir(trial.path()), QStringLiteral("t.jpg"), jpeg));
    QCOMPARE(trialSplit.result, page::ESplitResult::Written);
    left = QFileInfo(trialSplit.left).size();
    right = QFileInfo(trialSplit.right).size();
    QVERIFY2(right > left, "the left page's file is not the smaller");
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString picture = Write(dir, QStringLiteral("book.jpg"), jpeg);
    page::SplitOutcome outcome;
    {
        const CScopedFullDisk full(rlim_t((left + right) / 2));
        outcome = page::SplitSpreadFile(picture);
    }
    QCOMPARE(outcome.result, page::ESplitResult::NotWritten);
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{QStringLiteral("book.jpg")});
}

QTEST_MAIN(TestBookPages)
#include "tst_BookPages.moc"
