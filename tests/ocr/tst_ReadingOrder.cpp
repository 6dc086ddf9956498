// The reading order of a page judged from the recognition program's blocks: columns it
// took for one block cut apart, the strips it made of a dense character grid joined into
// lines, headings across columns before them, columns left to right, and the text of the
// lines as the result file holds it.

#include "ocr/ReadingOrder.h"

#include <QtTest>

namespace {

constexpr int kLineHeight = 40;
constexpr int kWordGap = 8;  // a fifth of a line: the space between two words

// A line of `block` at `top`, its words laid side by side from `left`, each `width` wide.
COcrLine Line(int block, int left, int top, const QStringList& words, int width = 80)
{
    COcrLine line;
    line.block = block;
    int x = left;
    for (const QString& text : words) {
        line.words.append(COcrWord{QRect(x, top, width, kLineHeight), text});
        line.box = line.box.united(line.words.last().box);
        x += width + kWordGap;
    }
    return line;
}

// `count` lines of `block`, one under the other from `top`, their words named after `name`
// and the line's number: "L1a L1b", "L2a L2b", ...
QList<COcrLine> Lines(int block, int left, int top, const QString& name, int count, int spacing = 60)
{
    QList<COcrLine> lines;
    for (int i = 1; i <= count; ++i) {
        const QString stem = name + QString::number(i);
        lines.append(Line(block, left, top + (i - 1) * spacing, {stem + u'a', stem + u'b'}));
    }
    return lines;
}

// The text lines of the page in reading order, empty lines left out.
QStringList ReadLines(const QList<COcrLine>& lines)
{
    return ReadingOrderText(InReadingOrder(lines)).split(u'\n', Qt::SkipEmptyParts);
}

QStringList Expected(const QString& name, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        const QString stem = name + QString::number(i);
        lines << stem + QStringLiteral("a ") + stem + u'b';
    }
    return lines;
}

}  // namespace

class TestReadingOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsThePageInOrder_data();
    void readsThePageInOrder();
    void joinsTheStripsOfAGridIntoLines();
    void keepsTheProgramsWordOrderInALine();
    void keepsEveryWordInItsBox();
    void textJoinsWordsAsTheScriptWants();
};

void TestReadingOrder::readsThePageInOrder_data()
{
    QTest::addColumn<QList<COcrLine>>("page");
    QTest::addColumn<QStringList>("expected");

    // The program's blocks as it gives them, often not in the order the page is read.
    QTest::newRow("one column in paragraphs")
        << Lines(2, 0, 400, QStringLiteral("P"), 3) + Lines(1, 0, 0, QStringLiteral("O"), 3)
        << Expected(QStringLiteral("O"), 3) + Expected(QStringLiteral("P"), 3);
    QTest::newRow("three columns") << Lines(3, 1200, 0, QStringLiteral("R"), 4) +
                                          Lines(1, 0, 0, QStringLiteral("L"), 4) +
                                          Lines(2, 600, 0, QStringLiteral("M"), 4)
                                   << Expected(QStringLiteral("L"), 4) + Expected(QStringLiteral("M"), 4) +
                                          Expected(QStringLiteral("R"), 4);

    // Two columns under a heading across them, where the program ended the blocks of both
    // columns at the same height: each column is read down before the next.
    const COcrLine heading = Line(1, 0, 0, {QStringLiteral("Heading")}, 1000);
    QTest::newRow("heading across columns cut into bands")
        << QList<COcrLine>{heading} + Lines(2, 0, 100, QStringLiteral("A"), 3) +
               Lines(3, 600, 100, QStringLiteral("C"), 3) + Lines(4, 0, 300, QStringLiteral("B"), 3) +
               Lines(5, 600, 300, QStringLiteral("D"), 3)
        << QStringList{QStringLiteral("Heading")} + Expected(QStringLiteral("A"), 3) +
               Expected(QStringLiteral("B"), 3) + Expected(QStringLiteral("C"), 3) +
               Expected(QStringLiteral("D"), 3);

    // A second heading halfway: the columns above it are read before it.
    const COcrLine second = Line(6, 0, 300, {QStringLiteral("Second")}, 1000);
    QTest::newRow("two articles") << Lines(3, 600, 100, QStringLiteral("B"), 3) +
                                         QList<COcrLine>{second, heading} +
                                         Lines(2, 0, 100, QStringLiteral("A"), 3) +
                                         Lines(4, 0, 400, QStringLiteral("C"), 3) +
                                         Lines(5, 600, 400, QStringLiteral("D"), 3)
                                  << QStringList{QStringLiteral("Heading")} +
                                         Expected(QStringLiteral("A"), 3) + Expected(QStringLiteral("B"), 3) +
                                         QStringList{QStringLiteral("Second")} +
                                         Expected(QStringLiteral("C"), 3) + Expected(QStringLiteral("D"), 3);

    // One block whose lines run across a gutter two lines wide: two columns the program
    // took for one, with a heading inside the block.
    constexpr int kColumnWord = 250;
    QList<COcrLine> across{Line(1, 0, 0, {QStringLiteral("Title")}, 1000)};
    for (int i = 1; i <= 4; ++i) {
        const QString left = QStringLiteral("L") + QString::number(i);
        const QString right = QStringLiteral("R") + QString::number(i);
        COcrLine line = Line(1, 0, 60 * i, {left + u'a', left + u'b'}, kColumnWord);
        line.words += Line(1, 600, 60 * i, {right + u'a', right + u'b'}, kColumnWord).words;
        line.box = line.box.united(line.words.last().box);
        across << line;
    }
    // A table the program gave row by row: the space between its cells is wider than the
    // cells, so it is no gutter between columns of text, and each row stays one line.
    QList<COcrLine> table;
    QStringList rows;
    for (int r = 1; r <= 4; ++r) {
        const QString cell = u'c' + QString::number(r);
        COcrLine row = Line(1, 0, 60 * r, {cell + u'a'});
        for (const int column : {1, 2, 3})
            row.words += Line(1, 500 * column, 60 * r, {cell + QString::number(column)}).words;
        row.box = row.box.united(row.words.last().box);
        table << row;
        rows << cell + QStringLiteral("a ") + cell + QStringLiteral("1 ") + cell + QStringLiteral("2 ") +
                    cell + u'3';
    }
    QTest::newRow("table row by row") << table << rows;

    // The same table photographed at a slant, each cell a block of its own (the rules cut
    // the rows apart): every row sinks a fifth of a line from one cell to the next, so a
    // row's last cell lies lower than the next row's first; the cells are still read row
    // by row, not column by column.
    QList<COcrLine> slantedCells;
    int block = 1;
    for (int r = 1; r <= 4; ++r) {
        const QString cell = u'c' + QString::number(r);
        slantedCells << Line(block++, 0, 60 * r, {cell + u'a'});
        for (const int column : {1, 2, 3})
            slantedCells << Line(block++, 500 * column, 60 * r + 8 * column,
                                 {cell + QString::number(column)});
    }
    std::reverse(slantedCells.begin(), slantedCells.end());
    QTest::newRow("table cell by cell at a slant") << slantedCells << rows;

    // Two columns of text the program gave a block a line: their lines stand on the same
    // rows too, but the gutter is narrow beside the columns, so they are read one after
    // the other.
    QList<COcrLine> linesAsBlocks;
    for (int i = 1; i <= 4; ++i) {
        const QString left = QStringLiteral("L") + QString::number(i);
        const QString right = QStringLiteral("R") + QString::number(i);
        linesAsBlocks << Line(2 * i, 0, 60 * i, {left + u'a', left + u'b'}, kColumnWord)
                      << Line(2 * i + 1, 600, 60 * i, {right + u'a', right + u'b'}, kColumnWord);
    }
    QTest::newRow("columns a block a line")
        << linesAsBlocks << Expected(QStringLiteral("L"), 4) + Expected(QStringLiteral("R"), 4);

    QTest::newRow("columns inside one block")
        << across
        << QStringList{QStringLiteral("Title")} + Expected(QStringLiteral("L"), 4) +
               Expected(QStringLiteral("R"), 4);
}

void TestReadingOrder::readsThePageInOrder()
{
    QFETCH(QList<COcrLine>, page);
    QFETCH(QStringList, expected);
    QCOMPARE(ReadLines(page), expected);
}

// A dense page of Chinese that the program cut into strips where the gaps between its
// characters line up: the strips' lines, a character's gap apart on the same rows, are
// one line each, and a real column a gutter away is not joined to them.
void TestReadingOrder::joinsTheStripsOfAGridIntoLines()
{
    QList<COcrLine> page;
    for (int row = 0; row < 4; ++row) {
        const int top = row * 60;
        page << Line(1, 0, top, {QStringLiteral("一") + QString::number(row)}, 200)
             << Line(2, 210, top, {QStringLiteral("二") + QString::number(row)}, 200)
             << Line(3, 420, top, {QStringLiteral("三") + QString::number(row)}, 200)
             << Line(4, 900, top, {QStringLiteral("四") + QString::number(row)}, 200);
    }
    const QStringList lines = ReadLines(page);
    QCOMPARE(lines,
             (QStringList{QStringLiteral("一0 二0 三0"), QStringLiteral("一1 二1 三1"),
                          QStringLiteral("一2 二2 三2"), QStringLiteral("一3 二3 三3"), QStringLiteral("四0"),
                          QStringLiteral("四1"), QStringLiteral("四2"), QStringLiteral("四3")}));
}

// Blocks that overlap every way (a turned or curled page) are read row by row, but a line
// keeps its words in the program's order: on a turned page they do not go left to right.
void TestReadingOrder::keepsTheProgramsWordOrderInALine()
{
    COcrLine turned = Line(1, 0, 0, {QStringLiteral("一"), QStringLiteral("二")});
    std::swap(turned.words[0].box, turned.words[1].box);
    const QList<COcrLine> page{turned, Line(2, 100, 30, {QStringLiteral("三")}, 600)};
    QCOMPARE(ReadLines(page), (QStringList{QStringLiteral("一二"), QStringLiteral("三")}));
}

// The text layer is laid out from the ordered lines: every word keeps the box it was
// found in, and no word is lost or doubled.
void TestReadingOrder::keepsEveryWordInItsBox()
{
    QList<COcrLine> page{Line(1, 0, 0, {QStringLiteral("Heading")}, 1000)};
    page += Lines(2, 0, 100, QStringLiteral("A"), 3) + Lines(3, 600, 100, QStringLiteral("C"), 3) +
            Lines(4, 0, 300, QStringLiteral("B"), 3);
    QMap<QString, QRect> before;
    for (const COcrLine& line : page) {
        for (const COcrWord& word : line.words)
            before.insert(word.text, word.box);
    }
    QMap<QString, QRect> after;
    for (const COcrLine& line : InReadingOrder(page)) {
        for (const COcrWord& word : line.words) {
            QVERIFY(!after.contains(word.text));
            after.insert(word.text, word.box);
            QVERIFY(line.box.contains(word.box));
        }
    }
    QCOMPARE(after, before);
}

void TestReadingOrder::textJoinsWordsAsTheScriptWants()
{
    const QList<COcrLine> page{Line(1, 0, 0,
                                    {QStringLiteral("数码"), QStringLiteral("扫描仪"),
                                     QStringLiteral("reads"), QStringLiteral("text"), QStringLiteral("。")}),
                               Line(1, 0, 60, {QStringLiteral("next"), QStringLiteral("line")}),
                               Line(2, 0, 200, {QStringLiteral("另一段")})};
    QCOMPARE(ReadingOrderText(InReadingOrder(page)),
             QStringLiteral("数码扫描仪 reads text 。\nnext line\n\n另一段\n"));
    QCOMPARE(ReadingOrderText({}), QString());
    QCOMPARE(PageTextOfWordList(QByteArray()), QString());
}

QTEST_MAIN(TestReadingOrder)
#include "tst_ReadingOrder.moc"
