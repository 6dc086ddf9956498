/*
 * Makes test pages whose text is known, paints them, and measures how far a reading of them is
 * from what was printed. LayOutPage runs a builder that places blocks of lines and table rules in
 * dots of a fixed sheet; DrawPage later paints that description at the width asked for. The words
 * come from one generator seeded by the options, so the same options with the same fonts give the
 * same page. The page's text is joined from the very lines that get painted, in the order the
 * blocks were added, and CharacterErrorRate compares such a text with what was read.
 */
#include "LayoutPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRandomGenerator>

#include <vector>

namespace {

// About 11.81 dots to the millimetre, so the 18 mm margin takes 212.6 dots.
constexpr double kDotsPerMm = 300 / 25.4;
constexpr double kPointsPerInch = 72;
constexpr double kDotsPerInch = 300;
// A4 upright at 300 dots per inch: 210 mm by 297 mm.
const QSize kSheet(2480, 3508);
constexpr double kMarginMm = 18;
constexpr double kHeadingPoints = 18;
constexpr double kHeadingGapMm = 8;
// In dots of the sheet, like all lengths of a page; DrawPage scales it along with the rest.
constexpr double kRuleWidth = 3;
constexpr int kTableColumns = 4;
constexpr double kCellPaddingMm = 2.5;
constexpr double kRowHeightFactor = 2.0;

// The same sentences as Traditional characters print them.
const QStringList& TraditionalSentences()
{
    // Entry n matches entry n of SimplifiedSentences. Keep both lists equally long and in the same
    // order, so that the same draw picks the same sentence in either script.
    static const QStringList sentences{
        QStringLiteral("今天早上我們在圖書館裡學習了中國歷史和地理知識。"),
        QStringLiteral("老師說每個學生都應該認真閱讀這本書的第三章。"),
        QStringLiteral("這台文檔相機可以把紙上的文字拍成清楚的圖片。"),
        QStringLiteral("城市的公共交通越來越方便，很多人坐地鐵上班。"),
        QStringLiteral("春天來了，公園裡的花都開了，孩子們在草地上玩。"),
        QStringLiteral("他把會議的記錄整理好以後發給了所有的同事。"),
        QStringLiteral("我們需要在下個月之前完成這個項目的全部工作。"),
        QStringLiteral("這家商店的水果很新鮮，價格也比較便宜。"),
        QStringLiteral("經過多年的努力，這個小鎮的經濟有了很大的發展。"),
        QStringLiteral("請把你的名字和電話號碼寫在這張表格上面。"),
        QStringLiteral("晚上的天氣比較冷，出門的時候要多穿一件衣服。"),
        QStringLiteral("科學家們正在研究如何更好地保護我們的環境。"),
        QStringLiteral("她每天早上六點起床，然後去河邊跑步半個小時。"),
        QStringLiteral("這篇文章介紹了一種簡單而有效的學習方法。"),
        QStringLiteral("由於下雨，今天下午的足球比賽推遲到了明天。"),
        QStringLiteral("銀行的工作人員耐心地回答了顧客提出的問題。"),
        QStringLiteral("報紙上說，明年這裡將建成一座新的博物館。"),
        QStringLiteral("農民們在田裡忙著收割成熟的稻穀。"),
        QStringLiteral("這所大學的圖書館收藏了許多珍貴的古書。"),
        QStringLiteral("醫生建議他多喝水，少吃油膩的食物。"),
    };
    return sentences;
}

// English put into Chinese lines: words, names, versions, figures.
const QStringList& InsertedEnglish()
{
    // Pieces with spaces in them become several tokens, so a line may break inside "3264 x 2448".
    static const QStringList pieces{
        QStringLiteral("quick brown fox"),
        QStringLiteral("jumps over the lazy dog"),
        QStringLiteral("open source"),
        QStringLiteral("New York"),
        QStringLiteral("version 3.2"),
        QStringLiteral("machine learning"),
        QStringLiteral("USB camera"),
        QStringLiteral("2024"),
        QStringLiteral("45%"),
        QStringLiteral("Page 12"),
        QStringLiteral("Windows and Linux"),
        QStringLiteral("3264 x 2448"),
    };
    return pieces;
}

// Full-width punctuation such as U+FF0C and U+3002 lies above the limit too, so it becomes a token
// of its own and may begin a line.
bool IsWide(QChar c)
{
    return c.unicode() >= 0x2E80;
}

// What a line may break before: every wide character, every space-led Latin word.
QStringList Tokens(const QString& text)
{
    // Cuts the text without losing anything: the tokens joined give it back. For example "在 USB
    // camera 里" becomes "在", " USB", " camera", " " and "里".
    QStringList tokens;
    QString latin;
    const auto flush = [&] {
        if (!latin.isEmpty())
            tokens << latin;
        latin.clear();
    };
    for (const QChar c : text) {
        if (IsWide(c)) {
            flush();
            tokens << QString(c);
        } else if (c == u' ') {
            flush();
            // The space leads the word after it, so whoever puts the token first on a line can
            // trim it off.
            latin = QStringLiteral(" ");
        } else {
            latin += c;
        }
    }
    // Text that ends in Latin letters still has its last word waiting here. An English word is
    // such a text, and without this it would yield no token at all.
    flush();
    return tokens;
}

// An endless supply of text. Every choice draws from the one generator, so adding, dropping or
// reordering a draw changes all the text after it for a given seed.
class CTextSource {
public:
    CTextSource(EPageScript script, bool mixed, quint32 seed)
        : m_script(script),
          m_mixed(mixed),
          m_random(seed)
    {
    }

    // Next never answers an empty text, so after a refill there is a token to take.
    QString NextToken()
    {
        if (m_pending.isEmpty())
            m_pending = Tokens(Next());
        return m_pending.takeFirst();
    }

    QString Next()
    {
        if (m_script == EPageScript::English) {
            QString word = u' ' + Pick(EnglishWords());
            // About one word in twelve gets a comma.
            if (m_random.bounded(12) == 0)
                word += u',';
            return word;
        }
        QString sentence =
            Pick(m_script == EPageScript::Simplified ? SimplifiedSentences() : TraditionalSentences());
        if (m_mixed) {
            // Keeps the insertion off both ends: in a sentence of 16 characters it falls at 2 to
            // 13, leaving two before it and at least three after. qMax keeps the bound positive
            // for very short sentences.
            const int at = 2 + int(m_random.bounded(qMax(1, int(sentence.size()) - 4)));
            sentence.insert(at, u' ' + Pick(InsertedEnglish()) + u' ');
        }
        return sentence;
    }

    // Takes whole tokens until the length is reached, so Latin text can run over by part of a
    // word. Full-width commas and stops count towards the length but are removed afterwards: 4
    // characters from "来了，公" leave "来了公". The next call goes on where this one stopped, even in
    // mid-sentence.
    QString Phrase(int wideCharacters)
    {
        QString text;
        while (text.size() < wideCharacters) {
            const QString token = NextToken();
            // Skips a token of nothing but a space while the phrase is still empty.
            if (!(text.isEmpty() && token.trimmed().isEmpty()))
                text += text.isEmpty() ? token.trimmed() : token;
        }
        text.remove(u'，').remove(u'。');
        return text.trimmed();
    }

    int Bounded(int n) { return int(m_random.bounded(n)); }

private:
    QString Pick(const QStringList& list) { return list[int(m_random.bounded(int(list.size())))]; }

    EPageScript m_script;
    bool m_mixed;
    QRandomGenerator m_random;
    QStringList m_pending;
};

// For example, 18 points are 18 / 72 * 300 = 75 pixels.
int PixelsOfPoints(double points)
{
    return qRound(points / kPointsPerInch * kDotsPerInch);
}

// Breaks lines by the font's measured widths, so a page's line breaks depend on the fonts
// installed. The token that overflows the last line is not handed on: the next column starts with
// the one after it.
QStringList FillLines(CTextSource& source, const QFont& font, double width, int count)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString line;
    QString token;
    while (lines.size() < count) {
        if (token.isEmpty())
            token = source.NextToken();
        const QString piece = line.isEmpty() ? token.trimmed() : token;
        // The token is kept when the line is closed and tried again on the new one, this time
        // trimmed. An empty line takes any token, however wide, or the loop would never end.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
            lines << line;
            line.clear();
            continue;
        }
        line += piece;
        token.clear();
    }
    return lines;
}

// Lays out one page from the top down. `top` is the cursor: Heading, Columns and Table each start
// there and move it below what they added, so the order of calls is the order on the sheet. The
// options are held by reference and must outlive the builder.
struct CBuilder {
    const CLayoutOptions& options;
    CTextSource source;
    CLayoutPage page;
    double left = kMarginMm * kDotsPerMm;
    double width = kSheet.width() - 2 * kMarginMm * kDotsPerMm;
    double top = kMarginMm * kDotsPerMm;
    double bottom = 0;

    explicit CBuilder(const CLayoutOptions& o)
        : options(o),
          source(o.script, o.layout == EPageLayout::MixedLines, o.seed)
    {
        const double room = kSheet.height() - 2 * kMarginMm * kDotsPerMm;
        // `filled` is the share of the room between the margins to use: 0.5 of 3082.8 dots puts
        // the bottom at 1754.
        bottom = top + room * o.filled;
        page.sheet = kSheet;
    }

    QFont Font(const QString& family, int pixels) const
    {
        QFont font(family);
        // Sized in pixels, as points would depend on the resolution of the device.
        font.setPixelSize(pixels);
        return font;
    }

    int BodyPixels() const { return PixelsOfPoints(options.bodyPoints); }

    void Heading()
    {
        const QString family = options.headingFont.isEmpty() ? options.bodyFont : options.headingFont;
        const int pixels = PixelsOfPoints(kHeadingPoints);
        const QString text =
            options.script == EPageScript::English ? Capitalised(source.Phrase(40)) : source.Phrase(12);
        // One centred line, never wrapped. Its 75 pixels take 105 dots, and the gap below adds
        // 94.5.
        CLayoutBlock block{QRectF(left, top, width, pixels * 1.4), {text}, family, pixels, 1.4, true};
        page.blocks << block;
        top += pixels * 1.4 + kHeadingGapMm * kDotsPerMm;
    }

    static QString Capitalised(QString text)
    {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }

    void Columns(int count, double until)
    {
        const double gutter = options.gutterMm * kDotsPerMm;
        // A count of 2 with a gutter of 8 mm gives (2054.8 - 94.5) / 2, about 980 dots a column.
        const double columnWidth = (width - gutter * (count - 1)) / count;
        const int pixels = BodyPixels();
        // Only whole lines that fit are set, but at least one, even if that runs past `until`. At
        // 44 pixels and a spacing of 1.5, 1000 dots hold 15 lines.
        const int lineCount = qMax(1, int((until - top) / (pixels * options.lineSpacing)));
        const QFont font = Font(options.bodyFont, pixels);
        // The columns are filled left to right from the same source, so the order of the blocks is
        // the reading order.
        for (int c = 0; c < count; ++c) {
            const QRectF box(left + c * (columnWidth + gutter), top, columnWidth,
                             lineCount * pixels * options.lineSpacing);
            page.blocks << CLayoutBlock{box,
                                        FillLines(source, font, columnWidth, lineCount),
                                        options.bodyFont,
                                        pixels,
                                        options.lineSpacing,
                                        false};
        }
        // Moves by the lines set, not to `until`, so what follows sits right under the text.
        top += lineCount * pixels * options.lineSpacing;
    }

    void Table()
    {
        const int pixels = BodyPixels();
        const double rowHeight = pixels * kRowHeightFactor;
        // At least a header row and one row of data, even when the room is too small for them.
        const int rows = qMax(2, int((bottom - top) / rowHeight));
        const double columnWidth = width / kTableColumns;
        const double padding = kCellPaddingMm * kDotsPerMm;
        // One rule more than there are rows, to close the table at its foot; the same goes for the
        // columns.
        for (int r = 0; r <= rows; ++r)
            page.rules << QLineF(left, top + r * rowHeight, left + width, top + r * rowHeight);
        for (int c = 0; c <= kTableColumns; ++c)
            page.rules << QLineF(left + c * columnWidth, top, left + c * columnWidth, top + rows * rowHeight);
        // Row by row, so that the page's text reads across the table.
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < kTableColumns; ++c) {
                const QString cell = Cell(r, c);
                // Half of the height left over goes above the text: 22 dots for 44 pixels in a row
                // of 88.
                const QRectF box(left + c * columnWidth + padding,
                                 top + r * rowHeight + (rowHeight - pixels) / 2, columnWidth - 2 * padding,
                                 pixels * options.lineSpacing);
                page.blocks << CLayoutBlock{box,  {cell}, options.bodyFont, pixels, options.lineSpacing,
                                            false};
            }
        }
        top += rows * rowHeight;
    }

    // The first row and first column hold words; the others hold, from left to right, a whole
    // number of 100 to 9999, a percentage of 0.0 to 99.9, and a date.
    QString Cell(int row, int column)
    {
        if (column == 0 || row == 0)
            return options.script == EPageScript::English ? Capitalised(source.Phrase(8)) : source.Phrase(4);
        if (column == 1)
            return QString::number(100 + source.Bounded(9900));
        if (column == 2)
            return QStringLiteral("%1.%2%").arg(source.Bounded(100)).arg(source.Bounded(10));
        // Days stop at 28, so the date exists in every month.
        return QStringLiteral("2024-%1-%2")
            .arg(1 + source.Bounded(12), 2, 10, QLatin1Char('0'))
            .arg(1 + source.Bounded(28), 2, 10, QLatin1Char('0'));
    }
};

}  // namespace

// There are no spaces or Latin letters here, so Tokens cuts these into single characters and a
// line may break between any two.
const QStringList& SimplifiedSentences()
{
    static const QStringList sentences{
        QStringLiteral("今天早上我们在图书馆里学习了中国历史和地理知识。"),
        QStringLiteral("老师说每个学生都应该认真阅读这本书的第三章。"),
        QStringLiteral("这台文档相机可以把纸上的文字拍成清楚的图片。"),
        QStringLiteral("城市的公共交通越来越方便，很多人坐地铁上班。"),
        QStringLiteral("春天来了，公园里的花都开了，孩子们在草地上玩。"),
        QStringLiteral("他把会议的记录整理好以后发给了所有的同事。"),
        QStringLiteral("我们需要在下个月之前完成这个项目的全部工作。"),
        QStringLiteral("这家商店的水果很新鲜，价格也比较便宜。"),
        QStringLiteral("经过多年的努力，这个小镇的经济有了很大的发展。"),
        QStringLiteral("请把你的名字和电话号码写在这张表格上面。"),
        QStringLiteral("晚上的天气比较冷，出门的时候要多穿一件衣服。"),
        QStringLiteral("科学家们正在研究如何更好地保护我们的环境。"),
        QStringLiteral("她每天早上六点起床，然后去河边跑步半个小时。"),
        QStringLiteral("这篇文章介绍了一种简单而有效的学习方法。"),
        QStringLiteral("由于下雨，今天下午的足球比赛推迟到了明天。"),
        QStringLiteral("银行的工作人员耐心地回答了顾客提出的问题。"),
        QStringLiteral("报纸上说，明年这里将建成一座新的博物馆。"),
        QStringLiteral("农民们在田里忙着收割成熟的稻谷。"),
        QStringLiteral("这所大学的图书馆收藏了许多珍贵的古书。"),
        QStringLiteral("医生建议他多喝水，少吃油腻的食物。"),
    };
    return sentences;
}

// Split at single spaces, so each piece of the literal but the last must end in one, or two words
// would run together.
const QStringList& EnglishWords()
{
    static const QStringList words =
        QStringLiteral(
            "the of and to in is that for it as was with be by on not he this are or his "
            "from at which but have an they you were her she there been one all we "
            "their has would when if so no will more can said who about up out them "
            "some could into than other time only new these two may first then do any "
            "like my now over such our man me even most made after also did many "
            "before must through back years where much your way well down should "
            "because each just those people how too little state good very make world "
            "still own see men work long get here between both life being under never "
            "day same another know while last might us great old year off come since "
            "against go came right used take three camera document page paper letter "
            "picture reading window number table morning evening market river garden")
            .split(u' ');
    return words;
}

CLayoutPage LayOutPage(const CLayoutOptions& options)
{
    CBuilder builder(options);
    switch (options.layout) {
        // Both are one column; what sets mixed lines apart is the text source, which the builder
        // has already set up to insert English.
        case EPageLayout::OneColumn:
        case EPageLayout::MixedLines:
            builder.Columns(1, builder.bottom);
            break;
        case EPageLayout::TwoColumns:
            builder.Heading();
            builder.Columns(2, builder.bottom);
            break;
        case EPageLayout::ThreeColumns:
            builder.Heading();
            builder.Columns(3, builder.bottom);
            break;
        case EPageLayout::TwoArticles: {
            builder.Heading();
            // Halfway between the first heading and the bottom. The first article may end a little
            // above it, and the second heading follows that end.
            const double half = (builder.top + builder.bottom) / 2;
            builder.Columns(2, half);
            builder.top += kHeadingGapMm * kDotsPerMm;
            builder.Heading();
            builder.Columns(2, builder.bottom);
            break;
        }
        case EPageLayout::Table:
            builder.Heading();
            builder.Table();
            break;
    }
    QStringList text;
    for (const CLayoutBlock& block : builder.page.blocks)
        text << block.lines;
    // Built last, once all blocks are in place. Rules add nothing to it.
    builder.page.text = text.join(u'\n');
    return builder.page;
}

QImage DrawPage(const CLayoutPage& page, int width)
{
    // A width of 1240 gives a scale of 0.5 and a height of 1754.
    const double scale = double(width) / page.sheet.width();
    QImage image(width, qRound(page.sheet.height() * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on everything is given in dots of the sheet; the painter shrinks positions, fonts
    // and pen alike.
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::black, kRuleWidth));
    for (const QLineF& rule : page.rules)
        painter.drawLine(rule);
    painter.setPen(Qt::black);
    for (const CLayoutBlock& block : page.blocks) {
        QFont font(block.family);
        font.setPixelSize(block.pixelSize);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        // drawText places text by its baseline, so the ascent brings the top of the first line to
        // the top of the box.
        double baseline = block.box.top() + metrics.ascent();
        for (const QString& line : block.lines) {
            const double x = block.centred ? block.box.center().x() - metrics.horizontalAdvance(line) / 2
                                           : block.box.left();
            painter.drawText(QPointF(x, baseline), line);
            baseline += block.pixelSize * block.lineSpacing;
        }
    }
    return image;
}

// Form KC folds variants of a character into one, so a full-width comma equals a plain one.
// Dropping white space means that line breaks and word gaps never count as errors.
QString ComparableText(const QString& text)
{
    QString kept;
    for (const QChar c : text.normalized(QString::NormalizationForm_KC)) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

// The edit distance divided by the printed length: "abc" read as "abd" gives 1/3. Extra characters
// count too, so the rate can pass 1: "a" read as "abc" gives 2.
double CharacterErrorRate(const QString& printed, const QString& read)
{
    const QString a = ComparableText(printed);
    const QString b = ComparableText(read);
    std::vector<qsizetype> previous(size_t(b.size()) + 1);
    std::vector<qsizetype> current(previous.size());
    // Against no printed characters, each of the j read ones is an insertion.
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype replace = previous[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The cheapest of replacing or matching, leaving out a printed character, and adding a
            // read one.
            current[size_t(j)] = qMin(replace, qMin(previous[size_t(j)], current[size_t(j - 1)]) + 1);
        }
        // Two rows are enough, as each needs only the one before. After the swap the finished row
        // is `previous`, which is why the result is read from there.
        std::swap(previous, current);
    }
    // With nothing printed the rate is 0, whatever was read, which also avoids dividing by zero.
    return a.isEmpty() ? 0.0 : double(previous[size_t(b.size())]) / double(a.size());
}
