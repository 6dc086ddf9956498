/*
 * Draws pages of known text for tests and reads finished PDFs back through command-line tools, so
 * that what went in can be compared with what came out. Rendering records each word's ink box in
 * picture pixels, while the boxes read back by pdftotext are in PDF points. The readers go through
 * one runner, whose null result means the tool failed, and turn its output into words, page
 * counts, font checks or picture bytes. The scoring functions at the end measure how much of the
 * expected text was found in the right order.
 */
#include "PdfTestPages.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

constexpr int kToolTimeoutMs = 60000;
constexpr int kMargin = 60;
constexpr double kLineSpacing = 2.0;
const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

// Only the first character decides, so a line that mixes scripts counts as whatever it begins
// with. The empty check must come first, as front() needs a character.
bool IsCjkLine(const QString& line)
{
    return !line.isEmpty() && line.front().unicode() >= 0x2E80;
}

double Attribute(const QXmlStreamReader& xml, const char* name)
{
    return xml.attributes().value(QLatin1String(name)).toDouble();
}

}  // namespace

CTextPage RenderTextPage(const QStringList& lines, int pixelSize, QSize size)
{
    CTextPage page;
    page.image = QImage(size, QImage::Format_RGB32);
    page.image.fill(Qt::white);
    QPainter painter(&page.image);
    QFont font(kFontFamily);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    // Text is placed by its baseline: at a pixel size of 40 the first line sits at 60 + 40 = 100
    // and the next at 180.
    double y = kMargin + pixelSize;
    for (const QString& line : lines) {
        painter.drawText(QPointF(kMargin, y), line);
        const QStringList words = IsCjkLine(line) ? QStringList{line} : line.split(u' ');
        double x = kMargin;
        for (const QString& word : words) {
            // The tight box is relative to the word's origin on the baseline, so moving it by (x,
            // y) gives its place in the picture.
            const QRectF ink = metrics.tightBoundingRect(word);
            page.words.append({word, ink.translated(x, y)});
            x += metrics.horizontalAdvance(word + u' ');
        }
        y += pixelSize * kLineSpacing;
    }
    return page;
}

QStringList EnglishLines()
{
    return {QStringLiteral("The quick brown fox jumps over the lazy dog."),
            QStringLiteral("Every page of the document becomes one page"),
            QStringLiteral("of a file that can be searched and copied."),
            QStringLiteral("Pictures keep their own bytes in the file.")};
}

QStringList ChineseLines()
{
    return {QStringLiteral("数码扫描仪把文件拍成图片"), QStringLiteral("再识别图片中的文字内容"),
            QStringLiteral("保存为可以搜索的文件")};
}

QStringList TraditionalLines()
{
    return {QStringLiteral("數碼掃描儀把書頁拍成圖片"), QStringLiteral("再識別圖片裡的文字內容"),
            QStringLiteral("保存為可以搜尋的檔案"), QStringLiteral("這臺機器讓學習變得輕鬆")};
}

// Returns null if the tool fails to start, runs too long, crashes or exits with a code other than
// 0; callers tell this from a success that printed nothing.
QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForFinished(kToolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    QByteArray output = tool.readAllStandardOutput();
    // A silent success must not look like a failure, so null output becomes empty but not null.
    return output.isNull() ? QByteArray("") : output;
}

QList<CPdfPageText> PdfWords(const QString& pdf)
{
    QList<CPdfPageText> pages;
    QXmlStreamReader xml(
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            pages.append({QSizeF(Attribute(xml, "width"), Attribute(xml, "height")), {}});
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            // The box is taken before readElementText(), which moves the reader on to the end tag,
            // where the attributes are gone.
            const QRectF box(QPointF(Attribute(xml, "xMin"), Attribute(xml, "yMin")),
                             QPointF(Attribute(xml, "xMax"), Attribute(xml, "yMax")));
            pages.last().words.append({xml.readElementText(), box});
        }
    }
    return pages;
}

QString PdfText(const QString& pdf)
{
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
}

// Gives -1 if pdfinfo fails or prints no page count.
int PdfPageCount(const QString& pdf)
{
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(info);
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

bool AllFontsEmbedded(const QString& pdf, int* fonts)
{
    const QStringList lines = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {pdf})).split(u'\n');
    *fonts = 0;
    bool embedded = true;
    // Two header lines; each font's columns: name, type..., encoding, emb, sub, uni, object.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList columns = WordsOf(lines[i]);
        if (columns.size() < 6)
            continue;
        ++*fonts;
        // Counted from the end because a type such as "CID TrueType" splits into two words. The
        // object takes the last two columns, so emb is fifth from last.
        embedded = embedded && columns[columns.size() - 5] == QLatin1String("yes");
    }
    return embedded && *fonts > 0;
}

bool QpdfCheckPasses(const QString& pdf)
{
    return !RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).isNull();
}

// The folder should hold no earlier image-*.jpg, which would be returned too. Sorting by name
// follows the numbers pdfimages gives its files.
QList<QByteArray> PdfJpegs(const QString& pdf, const QString& folder)
{
    QList<QByteArray> jpegs;
    const QString root = QDir(folder).filePath(QStringLiteral("image"));
    if (RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, root}).isNull())
        return jpegs;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("image-*.jpg")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            jpegs.append(file.readAll());
    }
    return jpegs;
}

QStringList WordsOf(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

int WordsInOrder(const QStringList& expected, const QStringList& found)
{
    // Longest common subsequence, one row at a time.
    QList<int> previous(found.size() + 1, 0);
    for (const QString& word : expected) {
        QList<int> row(found.size() + 1, 0);
        // Entry j + 1 is the best match between the expected words so far and the first j + 1
        // found ones. Expecting a b c and finding a c b gives 2.
        for (qsizetype j = 0; j < found.size(); ++j)
            row[j + 1] = word == found[j] ? previous[j] + 1 : qMax(row[j], previous[j + 1]);
        previous = row;
    }
    return previous.last();
}

namespace {

// Every character of `text` but spaces, one an entry, for WordsInOrder.
QStringList CharactersOf(const QString& text)
{
    QStringList characters;
    for (const QChar character : text) {
        if (!character.isSpace())
            characters << QString(character);
    }
    return characters;
}

}  // namespace

// Joining the words first makes the score independent of where the PDF's words are split. Extra
// characters found cost nothing: 3 of 4 expected characters in order give 0.75.
double ShareOfCharactersInOrder(const QStringList& lines, const QList<CPdfWord>& words)
{
    QString found;
    for (const CPdfWord& word : words)
        found += word.text;
    const QStringList expected = CharactersOf(lines.join(QString()));
    return expected.isEmpty() ? 0.0 : double(WordsInOrder(expected, CharactersOf(found))) / expected.size();
}
