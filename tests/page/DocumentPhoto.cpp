/*
 * Prints an A4 page of random sentences, photographs it under uneven light, and measures what is
 * read or seen in pictures. MakeDocumentPhoto has PrintPage draw the text, solid areas, stamp and
 * pen strokes and keep masks of them; Photograph then adds blur, light and noise, and JPEG comes
 * last. The masks of paper, stamp and pen are cut back to keep clear of the text. One seeded
 * generator runs through the printing and on into the light and noise, so an added draw changes
 * what follows it. The measuring functions at the end use no random state.
 */
#include "DocumentPhoto.h"

#include "DocumentMasks.h"
#include "DocumentSolids.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

namespace documenttest {

namespace {

// At 150 dpi the page is 1240 × 1753 pixels and its margins are 135 pixels.
constexpr double kA4WidthInches = 8.27;
constexpr double kA4HeightInches = 11.69;
constexpr double kMarginInches = 0.9;
constexpr double kLineSpacing = 1.55;
constexpr double kPointsPerInch = 72.0;
// Print whiter than this counts as paper; bare paper lies this far from any print.
constexpr int kPrintLevel = 225;
constexpr double kPaperClearanceInches = 0.025;
const QColor kPaper(247, 245, 240);

// WrapSentences uses the length of the list it draws from, so this list and the Chinese one need
// not match. Adding a sentence changes what a seed prints.
const char* const kEnglishSentences[] = {
    "The committee met on Tuesday to review the budget for the coming year.",
    "Please return the signed form to the office before the end of the month.",
    "All visitors must register at the front desk and wear a badge at all times.",
    "The results of the survey show a clear preference for the second option.",
    "Heavy rain is expected in the northern districts later this evening.",
    "Our library will be closed for repairs from the third to the tenth of June.",
    "The contract may be renewed for a further period of two years by agreement.",
    "Students should bring a pencil, a ruler and a calculator to the examination.",
    "The new bridge across the river will open to traffic early next spring.",
    "Each member of staff is entitled to twenty days of paid leave every year.",
    "The museum offers guided tours in several languages throughout the summer.",
    "Orders placed before noon are usually delivered on the following day.",
    "The annual report describes the progress made on each of our projects.",
    "A copy of this letter has been sent to every household in the village.",
    "The train to the airport leaves from platform four every half hour.",
    "Water should be boiled for at least one minute before it is used for drinking.",
    "The council has agreed to plant three hundred new trees along the main road.",
    "Applications received after the closing date will not be considered.",
    "The engineer checked the pressure in every pipe before the test began.",
    "Our shop sells fresh bread, local cheese and fruit from nearby farms.",
    "The meeting was adjourned until the chairman could be present again.",
    "Please keep this receipt as proof of payment for your records.",
    "The children painted a large picture of the harbour for the school hall.",
    "Prices include transport, meals and a room with a view of the lake.",
};

const char* const kChineseSentences[] = {
    "本公司定于下月初召开年度股东大会，请各位股东准时出席。",
    "会议将讨论明年的工作计划和财务预算，并选举新一届董事会。",
    "请于本月底之前将签字后的合同寄回我公司办公室。",
    "图书馆自六月三日起闭馆维修，预计十日后重新开放。",
    "今天下午北部地区将有大雨，请市民出行时注意安全。",
    "所有来访人员须在前台登记，并在园区内佩戴证件。",
    "调查结果显示，大多数居民支持在河边修建新的公园。",
    "学生参加考试时请携带铅笔、尺子和计算器。",
    "新建的大桥预计明年春天正式通车，届时交通将更加便利。",
    "每位员工每年享有二十天带薪假期，具体安排由部门决定。",
    "博物馆在暑期提供多种语言的讲解服务，欢迎游客参观。",
    "中午以前下的订单通常会在第二天送达。",
    "年度报告介绍了各个项目的进展情况和下一步的安排。",
    "本通知已发送到村里的每一户人家，请大家相互转告。",
    "开往机场的列车每半小时从四号站台发出一班。",
    "饮用水应当煮沸至少一分钟以后再饮用。",
    "市政府同意在主要道路两旁种植三百棵新树。",
    "截止日期以后收到的申请将不予受理，敬请谅解。",
    "工程师在试验开始以前检查了每一根管道的压力。",
    "我们的商店出售新鲜面包、本地奶酪和附近农场的水果。",
    "孩子们为学校礼堂画了一幅港口的大型图画。",
    "价格包括交通、餐饮以及一间可以看到湖景的房间。",
    "请妥善保管这张收据，作为付款的凭证。",
    "主席因事缺席，会议改期到下周三上午九点举行。",
};

// One of the script's families is drawn at random when the recipe names none.
const QStringList kEnglishFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
const QStringList kChineseFamilies = {QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("Noto Serif CJK SC")};

// A picture's three channels as floats, for the light and the lens.
struct FloatPicture {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // r, g, b a pixel, 0..255

    // Points at the pixel's red value, with green and blue after it. Rows follow each other
    // without padding, so At(0, y) also serves as the start of a whole row. The pixel must lie
    // inside the picture.
    float* At(int x, int y) { return &values[(std::size_t(y) * width + x) * 3]; }
};

FloatPicture ToFloat(const QImage& image)
{
    // Fixes the order of the bytes whatever format comes in. QImage pads its rows to four bytes
    // and the floats are packed, so the copy goes row by row.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    FloatPicture picture{rgb.width(), rgb.height(),
                         std::vector<float>(std::size_t(rgb.width()) * rgb.height() * 3)};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        std::transform(row, row + rgb.width() * 3, picture.At(0, y), [](uchar v) { return float(v); });
    }
    return picture;
}

QImage ToImage(const FloatPicture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    for (int y = 0; y < picture.height; ++y) {
        uchar* row = image.scanLine(y);
        const float* from = &picture.values[std::size_t(y) * picture.width * 3];
        // Noise can push values outside 0 to 255; without the clamp 256 would wrap round to black.
        for (int i = 0; i < picture.width * 3; ++i)
            row[i] = uchar(std::clamp(std::lround(from[i]), 0L, 255L));
    }
    return image;
}

// A Gaussian blur of one channel of `count` values `step` apart, in place.
void BlurLine(float* values, int count, std::ptrdiff_t step, const std::vector<float>& kernel,
              std::vector<float>& scratch)
{
    const int reach = int(kernel.size() / 2);
    scratch.resize(std::size_t(count));
    // Results wait in `scratch` until the whole line is read, because later values still need the
    // unblurred ones. Beyond the ends the last value is repeated, which keeps the borders from
    // darkening.
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int k = -reach; k <= reach; ++k) {
            const int j = std::clamp(i + k, 0, count - 1);
            sum += kernel[std::size_t(k + reach)] * values[j * step];
        }
        scratch[std::size_t(i)] = sum;
    }
    for (int i = 0; i < count; ++i)
        values[i * step] = scratch[std::size_t(i)];
}

std::vector<float> GaussianKernel(double sigma)
{
    // Covers three sigmas on each side and at least one pixel; a sigma of 1 gives 7 weights.
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(std::size_t(2 * reach + 1));
    double sum = 0;
    for (int k = -reach; k <= reach; ++k)
        sum += kernel[std::size_t(k + reach)] = float(std::exp(-k * k / (2 * sigma * sigma)));
    // Dividing by the sum keeps an even area at its own level.
    for (float& v : kernel)
        v = float(v / sum);
    return kernel;
}

// Blurs `channels` interleaved channels of a width × height grid.
void Blur(float* values, int width, int height, int channels, double sigma)
{
    // Nothing to do, and the kernel would divide by a sigma of zero.
    if (sigma <= 0)
        return;
    const std::vector<float> kernel = GaussianKernel(sigma);
    std::vector<float> scratch;
    for (int c = 0; c < channels; ++c) {
        // Rows and then columns give the full two-dimensional blur, because a Gaussian splits into
        // the two directions. The step between values is one pixel's channels along a row and one
        // whole row down a column.
        for (int y = 0; y < height; ++y)
            BlurLine(values + std::ptrdiff_t(y) * width * channels + c, width, channels, kernel, scratch);
        for (int x = 0; x < width; ++x)
            BlurLine(values + std::ptrdiff_t(x) * channels + c, height, std::ptrdiff_t(width) * channels,
                     kernel, scratch);
    }
}

// The lines of text the page holds, wrapped to `width` pixels in `font`.
QStringList WrapSentences(Script script, const QFont& font, double width, int lines, QRandomGenerator& random)
{
    const QFontMetricsF metrics(font);
    const bool english = script == Script::English;
    const int sentences = english ? int(std::size(kEnglishSentences)) : int(std::size(kChineseSentences));
    QStringList wrapped;
    QString line;
    while (wrapped.size() < lines) {
        const int pick = int(random.bounded(sentences));
        const QString sentence =
            QString::fromUtf8(english ? kEnglishSentences[pick] : kChineseSentences[pick]);
        // Splitting at the empty string cuts between all characters but also yields empty pieces
        // at both ends, which are skipped. Chinese can therefore break anywhere and is joined
        // without spaces.
        const QStringList pieces =
            english ? sentence.split(QLatin1Char(' ')) : sentence.split(QString(), Qt::SkipEmptyParts);
        for (const QString& piece : pieces) {
            const QString joined =
                line.isEmpty() ? piece : line + (english ? QStringLiteral(" ") : QString()) + piece;
            // A piece too wide for the page still gets a line of its own, so no empty line is put
            // out.
            if (metrics.horizontalAdvance(joined) > width && !line.isEmpty()) {
                wrapped.append(line);
                // Leaves at exactly `lines` lines and drops the rest of the sentence. The
                // unfinished line is dropped with it, so the text may stop in mid-sentence.
                if (wrapped.size() == lines)
                    break;
                line = piece;
            } else {
                line = joined;
            }
        }
    }
    return wrapped;
}

QImage PrintMask(const QImage& page)
{
    QImage mask = BlankMask(page.size());
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        uchar* out = mask.scanLine(y);
        // The darkest channel decides, so coloured ink counts as print even when one channel is
        // bright: a red of (220, 40, 40) gives 40. The bare paper's lowest channel is 240, above
        // the limit.
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = std::min({row[3 * x], row[3 * x + 1], row[3 * x + 2]}) < kPrintLevel ? 255 : 0;
    }
    return mask;
}

// Two rings and a filled star, sized by the radius alone, so that drawing it again in white on a
// mask covers the same pixels. It leaves its own pen and brush set on the painter.
void DrawStamp(QPainter& painter, QPointF centre, double radius, const QColor& colour)
{
    painter.setPen(QPen(colour, radius * 0.07));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.drawEllipse(centre, radius * 0.82, radius * 0.82);
    QPainterPath star;
    // Ten points 36 degrees apart, starting straight up, alternate between 0.4 and 0.16 of the
    // radius and make five tips.
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2 ? 0.16 : 0.4) * radius;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * r;
        i ? star.lineTo(point) : star.moveTo(point);
    }
    star.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(star);
}

void DrawPen(QPainter& painter, QRectF margin, const QColor& colour, double width, QRandomGenerator& random)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath wave;
    wave.moveTo(margin.center().x(), margin.top());
    // Six to nine bends. This draw means that two calls match only when their generators start in
    // the same state.
    const int turns = 6 + int(random.bounded(4));
    for (int i = 1; i <= turns; ++i) {
        const double y = margin.top() + margin.height() * i / turns;
        // The curve's control points lie to the right and left in turn, while its ends stay on the
        // centre line. A quadratic curve goes half way to its control point, so the wave swings by
        // 0.15 of the margin's width.
        const double x = margin.center().x() + (i % 2 ? 1 : -1) * margin.width() * 0.3;
        wave.quadTo(QPointF(x, y - margin.height() / turns / 2), QPointF(margin.center().x(), y));
    }
    painter.drawPath(wave);
}

struct PrintedPage {
    QImage page;
    QString text;
    // Masks of the ink's coverage at the page's size, with soft edges; they stay blank when the
    // recipe leaves the stamp or the pen out.
    QImage stampInk;
    QImage penInk;
    // Both colours are chosen even when nothing is drawn in them.
    QColor stampColour;
    QColor penColour;
    // Pixels that the text's ink covers fully, found before anything else is drawn on the page.
    QImage textCore;
    QList<SolidArea> solids;
};

// The solid areas take this much of the page below the text, and draw from a generator of
// their own, so that a page without them is drawn as it always was.
constexpr double kSolidsInches = 3.4;
// Multiplied by the recipe's seed; adding 1 for the solid areas and 2 for the desk gives the two
// generators different seeds.
constexpr quint32 kSolidsSeedFactor = 2654435761u;

// Where the text's ink covers the page fully, away from the edges of its strokes.
QImage FullInk(const QImage& page, const QColor& ink)
{
    QImage mask = BlankMask(page.size());
    // Grey levels up to 6 above the ink's own count as full cover, which leaves out the lighter
    // smoothed edges: for black ink the limit is 6. Anything darker than the ink would pass too,
    // so the page should hold nothing but text here.
    const int level = qGray(ink.rgb()) + 6;
    for (int y = 0; y < page.height(); ++y) {
        // Read as three bytes a pixel without converting, so the page must be RGB888.
        const uchar* row = page.constScanLine(y);
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            out[x] = qGray(row[3 * x], row[3 * x + 1], row[3 * x + 2]) <= level ? 255 : 0;
    }
    return Shrunk(mask, 1);
}

PrintedPage PrintPage(const DocumentRecipe& recipe, QRandomGenerator& random)
{
    const QSize size(int(kA4WidthInches * recipe.dpi), int(kA4HeightInches * recipe.dpi));
    PrintedPage printed;
    printed.page = QImage(size, QImage::Format_RGB888);
    printed.page.fill(kPaper);
    const bool english = recipe.script == Script::English;
    const QStringList& families = english ? kEnglishFamilies : kChineseFamilies;
    // The draw happens only when no family is named, so naming one shifts the random values that
    // follow. The point size below behaves the same way.
    QFont font(recipe.family.isEmpty() ? families.at(int(random.bounded(families.size()))) : recipe.family);
    const double points =
        recipe.pointSize > 0 ? recipe.pointSize : (english ? 10.5 : 11.0) + random.bounded(2.5);
    font.setPixelSize(int(std::lround(points * recipe.dpi / kPointsPerInch)));
    const double margin = kMarginInches * recipe.dpi;
    const double lineHeight = font.pixelSize() * kLineSpacing;
    // Inches kept free below the text for the stamp, and for the solid areas when there are some.
    const double reserved = 1.8 + (recipe.solids ? kSolidsInches : 0.0);
    const int pageLines = int((size.height() - 2 * margin - reserved * recipe.dpi) / lineHeight);
    const int lines = recipe.lines > 0 ? std::min(recipe.lines, pageLines) : pageLines;
    const QStringList text = WrapSentences(recipe.script, font, size.width() - 2 * margin, lines, random);
    printed.text = text.join(QLatin1Char('\n'));

    {
        // Limited to this block so that the painter has finished before the page is read and
        // passed on; an image can have one active painter at a time.
        QPainter painter(&printed.page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(recipe.ink);
        for (int i = 0; i < text.size(); ++i)
            painter.drawText(QPointF(margin, margin + (i + 1) * lineHeight), text.at(i));
    }
    // Taken now, because the solid areas, the stamp and the pen would bring in other dark pixels.
    printed.textCore = FullInk(printed.page, recipe.ink);
    // The last baseline plus half a line, which leaves room for letters that reach below it.
    const double textEnd = margin + (text.size() + 0.5) * lineHeight;
    if (recipe.solids) {
        QRandomGenerator solids(recipe.seed * kSolidsSeedFactor + 1);
        // The second line of text, or the first when there is just one.
        const int marked = std::min(1, int(text.size()) - 1);
        // The box around that line: it starts one font size above the baseline and ends 0.3 of one
        // below it. With 23 pixels that is 23 above and 6.9 below.
        const QRectF line(margin - 0.03 * recipe.dpi, margin + (marked + 1) * lineHeight - font.pixelSize(),
                          size.width() - 2 * margin, font.pixelSize() * 1.3);
        // The print mask is an argument, so it is worked out before the call begins and holds the
        // text alone.
        printed.solids = DrawSolidAreas(printed.page, textEnd, line, PrintMask(printed.page), recipe.dpi,
                                        recipe.solidPalette, solids);
        // The words of the solid areas follow the page's lines, as the areas lie below the text.
        printed.text += QLatin1Char('\n') + SolidAreasText().join(QLatin1Char('\n'));
    }

    QPainter painter(&printed.page);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stamp lies under the text's end, where a signature goes; the pen's strokes in
    // the left margin.
    const double radius = (0.55 + random.bounded(0.25)) * recipe.dpi;
    // Set in from the right margin by up to 1.5 inches. The second height is a limit that holds
    // the stamp on the page when the text ends low.
    const QPointF stampCentre(size.width() - margin - radius - random.bounded(1.5) * recipe.dpi,
                              std::min(textEnd + radius * 1.1, size.height() - margin * 0.6 - radius));
    // A red from either side of zero: 350 + 4 stays 354, while 350 + 12 wraps to 2. The colours
    // are drawn whether or not they are used, so switching the stamp on or off leaves the later
    // random values alone.
    printed.stampColour = QColor::fromHsv((350 + int(random.bounded(16))) % 360,
                                          200 + int(random.bounded(40)), 200 + int(random.bounded(30)));
    printed.penColour = QColor::fromHsv(220 + int(random.bounded(20)), 190 + int(random.bounded(50)),
                                        160 + int(random.bounded(60)));
    // The middle half of the left margin, from the first baseline down over six lines of text, or
    // fewer on a shorter page.
    const QRectF penMargin(margin * 0.25, margin + lineHeight, margin * 0.5,
                           std::min(6.0, double(lines)) * lineHeight);
    // Made even when they stay empty, since they are later subtracted from masks of the full page.
    printed.stampInk = BlankMask(size);
    printed.penInk = BlankMask(size);
    if (recipe.stamp) {
        // Multiplying works as ink does: paper takes the ink's colour and black text under it
        // stays black. The mask is painted in plain white instead and records how much each pixel
        // is covered.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        DrawStamp(painter, stampCentre, radius, printed.stampColour);
        QPainter mask(&printed.stampInk);
        mask.setRenderHint(QPainter::Antialiasing);
        DrawStamp(mask, stampCentre, radius, Qt::white);
    }
    if (recipe.pen) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        const double width = 0.02 * recipe.dpi;
        // Two generators from one seed make the strokes on the page and in the mask bend alike. A
        // single generator would go on to other values and could give the mask a different number
        // of bends.
        quint32 state = random.generate();
        QRandomGenerator strokes(state);
        DrawPen(painter, penMargin, printed.penColour, width, strokes);
        QPainter mask(&printed.penInk);
        mask.setRenderHint(QPainter::Antialiasing);
        QRandomGenerator again(state);
        DrawPen(mask, penMargin, Qt::white, width, again);
    }
    return printed;
}

// The lamp: bright on one side of the page, `falloff` of its light lost on the far
// side, slightly warm; and the soft shadow of a hand reaching in from an edge.
std::vector<float> LightOf(const DocumentRecipe& recipe, QSize size, QRandomGenerator& random)
{
    // The light is worked out on a coarse grid and read bilinearly: it changes slowly.
    constexpr int kCell = 8;
    // The 2 gives the last pixel a cell to its right to mix with: 1240 pixels make 157 cells, and
    // pixel 1239 reads cells 154 and 155.
    const int width = size.width() / kCell + 2;
    const int height = size.height() / kCell + 2;
    std::vector<float> light(std::size_t(width) * height);
    const double angle = random.bounded(2 * M_PI);
    // At 0.9 of the width and height from the middle, the lamp lies outside the page whatever the
    // angle.
    const QPointF lamp(width / 2.0 + std::cos(angle) * width * 0.9,
                       height / 2.0 + std::sin(angle) * height * 0.9);
    double nearest = 1e9, farthest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - lamp.x(), y - lamp.y());
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Runs from 0 at the cell nearest the lamp to 1 at the farthest. With a falloff of 0.3
            // the light is 1 at the near end, about 0.88 half way and 0.7 at the far end.
            const double way = (std::hypot(x - lamp.x(), y - lamp.y()) - nearest) / (farthest - nearest);
            light[std::size_t(y) * width + x] = float(1.0 - recipe.falloff * std::pow(way, 1.3));
        }
    // The hand is drawn in grid cells, white on black, and used below as the strength of its
    // shadow.
    if (recipe.handShadow) {
        QImage hand(width, height, QImage::Format_Grayscale8);
        hand.fill(0);
        QPainter painter(&hand);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        const bool fromRight = random.bounded(2) == 1;
        const QPointF palm(
            fromRight ? width * (0.78 + random.bounded(0.12)) : width * (0.25 + random.bounded(0.5)),
            fromRight ? height * (0.3 + random.bounded(0.4)) : height * (0.78 + random.bounded(0.12)));
        // Five cells outside the grid, so the arm runs off the picture and its round end does not
        // show.
        const QPointF edge = fromRight ? QPointF(width + 5, palm.y() + height * 0.1)
                                       : QPointF(palm.x() + width * 0.1, height + 5);
        const double palmRadius = width * 0.11;
        painter.drawEllipse(palm, palmRadius, palmRadius * 1.2);
        painter.setPen(QPen(Qt::white, palmRadius * 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(palm, edge);
        painter.setPen(QPen(Qt::white, palmRadius * 0.35, Qt::SolidLine, Qt::RoundCap));
        for (int finger = 0; finger < 4; ++finger) {
            // Four fingers fan out 0.3 radians apart, to the left for a hand from the right and
            // upwards for one from below.
            const double a = (fromRight ? M_PI : -M_PI / 2) + (finger - 1.5) * 0.3;
            painter.drawLine(palm, palm + QPointF(std::cos(a), std::sin(a)) * palmRadius * 2.1);
        }
        // The painter must be done before the hand's pixels are read.
        painter.end();
        std::vector<float> shadow(light.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                shadow[std::size_t(y) * width + x] = hand.constScanLine(y)[x] / 255.0f;
        // Softens the outline by a fortieth of the width: on 157 cells a sigma of 3.9 cells, or
        // about 31 pixels of the page.
        Blur(shadow.data(), width, height, 1, width * 0.025);
        const float depth = float(0.45 + random.bounded(0.15));
        // The depth is 0.45 to 0.6, so the middle of the shadow keeps 40 to 55 per cent of its
        // light.
        for (std::size_t i = 0; i < light.size(); ++i)
            light[i] *= 1.0f - depth * shadow[i];
    }
    std::vector<float> full(std::size_t(size.width()) * size.height());
    // Mixes the four cells around each pixel: pixel 12 lies at 1.5 cells and takes half of cell 1
    // and half of cell 2.
    for (int y = 0; y < size.height(); ++y) {
        const double gy = double(y) / kCell;
        const int y0 = int(gy);
        const float fy = float(gy - y0);
        for (int x = 0; x < size.width(); ++x) {
            const double gx = double(x) / kCell;
            const int x0 = int(gx);
            const float fx = float(gx - x0);
            const float* top = &light[std::size_t(y0) * width + x0];
            const float* bottom = top + width;
            full[std::size_t(y) * size.width() + x] =
                (1 - fy) * ((1 - fx) * top[0] + fx * top[1]) + fy * ((1 - fx) * bottom[0] + fx * bottom[1]);
        }
    }
    return full;
}

QImage Photograph(const DocumentRecipe& recipe, const QImage& page, QRandomGenerator& random)
{
    FloatPicture picture = ToFloat(page);
    // The print is blurred before light and noise are added, so the noise stays sharp from pixel
    // to pixel.
    Blur(picture.values.data(), picture.width, picture.height, 3, recipe.blur);
    const std::vector<float> light = LightOf(recipe, page.size(), random);
    // Less green and still less blue make the light warm.
    const float tint[3] = {1.0f, float(0.95 + random.bounded(0.03)), float(0.86 + random.bounded(0.06))};
    const double exposure = 0.9 + random.bounded(0.08);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            float* pixel = picture.At(x, y);
            const float lit = float(exposure) * light[std::size_t(y) * picture.width + x];
            for (int c = 0; c < 3; ++c)
                pixel[c] *= lit * tint[c];
            if (recipe.grey) {
                // The usual luma weights, which sum to 1, so a neutral pixel keeps its level.
                // Being done after the tint, this removes the warm colour as well.
                const float grey = 0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2];
                std::fill(pixel, pixel + 3, grey);
            }
        }
    // A generator of its own, seeded by one draw, so the many noise values do not move the main
    // one on.
    QRandomGenerator noise(random.generate());
    std::normal_distribution<float> deviation(0.0f, float(recipe.noise));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            float* pixel = picture.At(x, y);
            // A grey picture gets one value for all three channels; separate values would bring
            // colour back into it.
            if (recipe.grey) {
                const float n = deviation(noise);
                for (int c = 0; c < 3; ++c)
                    pixel[c] += n;
            } else {
                for (int c = 0; c < 3; ++c)
                    pixel[c] += deviation(noise);
            }
        }
    return ToImage(picture);
}

}  // namespace

DocumentPhoto MakeDocumentPhoto(const DocumentRecipe& recipe)
{
    QRandomGenerator random(recipe.seed);
    const PrintedPage printed = PrintPage(recipe, random);
    DocumentPhoto photo;
    photo.flat = printed.page;
    photo.text = printed.text;
    photo.stampColour = printed.stampColour;
    photo.penColour = printed.penColour;
    // A second handle on the page: the desk goes on this one, and `flat` keeps the page without
    // it.
    QImage taken = printed.page;
    if (recipe.deskBand > 0) {
        // Seeded apart from the main generator, so adding a desk draws nothing from the page's,
        // light's or noise's sequence.
        QRandomGenerator desk(recipe.seed * kSolidsSeedFactor + 2);
        taken = WithDeskBand(taken, recipe.deskBand, desk);
    }
    QBuffer buffer(&photo.jpeg);
    buffer.open(QIODevice::WriteOnly);
    Photograph(recipe, taken, random).save(&buffer, "JPEG", recipe.jpegQuality);
    // Read back from the stored bytes, so the photo shows what the compression did to it.
    photo.photo = QImage::fromData(photo.jpeg, "JPEG");

    // 0.025 inches at 150 dpi is 3.75, so 4 pixels; a low resolution still keeps 2.
    const int clearance = std::max(2, int(std::lround(kPaperClearanceInches * recipe.dpi)));
    const QImage print = PrintMask(printed.page);
    // Print that is neither stamp nor pen, which takes in the solid areas too. Text under a stroke
    // or the stamp is left out, as its pixels belong to their masks.
    const QImage text = Without(Without(print, printed.stampInk), printed.penInk);
    const QImage inkNearText = Grown(text, clearance);
    const QSize size = photo.photo.size();
    // Paper is what remains once the print has been grown by the clearance. The masks are made on
    // the printed page, and the photo can differ in size once it has a desk band, so PaddedMask is
    // given the photo's size.
    photo.paper = PaddedMask(Inverted(Grown(print, clearance)), size);
    // Ink within the clearance of the text is taken away, so that dark letters do not count
    // towards the stamp's or the pen's colour.
    photo.stampCore = PaddedMask(Without(Shrunk(printed.stampInk, 2), inkNearText), size);
    photo.penCore = PaddedMask(Without(Shrunk(printed.penInk, 1), inkNearText), size);
    photo.textCore = PaddedMask(printed.textCore, size);
    // Taken by value, because its mask is replaced before it is stored.
    for (SolidArea area : printed.solids) {
        area.core = PaddedMask(area.core, size);
        photo.solids.append(area);
    }
    photo.desk = DeskMask(printed.page.size(), size);
    return photo;
}

QString CountedCharacters(const QString& text)
{
    // The two strings are matched by position and must keep the same length and order. Both
    // Chinese commas become the plain one, so mixing them up costs nothing: "你 好，" becomes "你好,".
    static const QString fullWidth = QStringLiteral("，。、：；？！（）“”‘’");
    static const QString halfWidth = QStringLiteral(",.,:;?!()\"\"''");
    QString counted;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        const qsizetype at = fullWidth.indexOf(c);
        counted.append(at >= 0 ? halfWidth.at(at) : c);
    }
    return counted;
}

double CharacterErrorRate(const QString& truth, const QString& recognized)
{
    const QString a = CountedCharacters(truth);
    const QString b = CountedCharacters(recognized);
    // Nothing to divide by: an empty truth scores 0 when nothing was read and 1 when something
    // was.
    if (a.isEmpty())
        return b.isEmpty() ? 0.0 : 1.0;
    // The edit distance between the texts, keeping two rows of its table. Entry j of `previous` is
    // the number of edits from the truth so far to the first j characters read; the first row is j
    // insertions.
    std::vector<int> previous(std::size_t(b.size()) + 1), current(std::size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[std::size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Free when the two characters agree. "cat" read as "cut" costs one substitution, a
            // rate of 1/3.
            const int substitution = previous[std::size_t(j - 1)] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[std::size_t(j)] =
                std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The last swap put the finished row in `previous`. Extra characters count as well, so the
    // rate can exceed 1: "ab" read as "abcdef" gives 4 / 2 = 2.
    return double(previous[std::size_t(b.size())]) / double(a.size());
}

double HueOf(const QColor& colour)
{
    // Qt gives greys a hue of -1; here they count as 0, the same as pure red.
    return colour.hsvHueF() < 0 ? 0.0 : colour.hsvHueF() * 360.0;
}

double HueDistance(double first, double second)
{
    // Goes the shorter way round the circle: 350 and 10 are 340 apart one way and 20 the other.
    // The result lies between 0 and 180.
    const double apart = std::fmod(std::abs(first - second), 360.0);
    return std::min(apart, 360.0 - apart);
}

QColor MeanColourWhere(const QImage& picture, const QImage& mask)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // A mask of another size is stretched to the picture. Qt's default scaling picks existing
    // pixels, so no in-between values appear at its edges. The mask must have one byte a pixel.
    const QImage scaled = mask.size() == rgb.size() ? mask : mask.scaled(rgb.size());
    double sums[3] = {0, 0, 0};
    qint64 count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        const uchar* set = scaled.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            if (!set[x])
                continue;
            for (int c = 0; c < 3; ++c)
                sums[c] += row[3 * x + c];
            ++count;
        }
    }
    // An empty mask gives an invalid colour rather than black, which callers can test with
    // isValid().
    if (count == 0)
        return QColor();
    return QColor(int(sums[0] / count), int(sums[1] / count), int(sums[2] / count));
}

std::pair<int, int> GreyQuantilesWhere(const QImage& picture, const QImage& mask, double low, double high)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const QImage scaled = mask.size() == grey.size() ? mask : mask.scaled(grey.size());
    // Counting the levels avoids sorting the pixels and serves both quantiles in one pass over the
    // picture.
    qint64 histogram[256] = {};
    qint64 count = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        const uchar* set = scaled.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (set[x]) {
                ++histogram[row[x]];
                ++count;
            }
        }
    }
    // The first level at which more than `share` of the pixels have been seen. For levels 10, 20,
    // 30 and 40 a share of 0.5 gives 30, and a share of 0 gives the darkest, 10.
    auto quantile = [&](double share) {
        qint64 seen = 0;
        for (int level = 0; level < 256; ++level) {
            seen += histogram[level];
            if (double(seen) > share * double(count))
                return level;
        }
        // Reached with a share of 1, or with an empty mask, where both quantiles come out as 255.
        return 255;
    };
    return {quantile(low), quantile(high)};
}

}  // namespace documenttest
