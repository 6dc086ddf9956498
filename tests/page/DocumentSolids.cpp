/*
 * Paints blocks of solid colour onto a rendered page and records, for each, a mask of its
 * undisturbed interior and the ink colour measured there. DrawSolidAreas picks places and colours
 * from the random generator and hands each shape to one SolidPainter, which draws it on the page,
 * repeats the drawing on masks and collects the results. The remaining functions give the table's
 * expected text and set a finished page on a wood-like desk, with masks brought to the enlarged
 * size.
 */
#include "DocumentSolids.h"

#include "DocumentMasks.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace documenttest {

namespace {

// The colours of each palette: the seal's, the highlighter's, the two shadings of the
// table's rows, the photograph's sky and field (HSV).
struct Palette {
    // Hue ranges include both ends. An upper end may pass 360 to cross red, as 350 to 365 does;
    // the caller then takes the remainder by 360.
    int sealHues[2];
    int highlighterHues[2];
    int highlighterSaturation;
    QColor rows[2];
    QColor sky;
    QColor field;
};

// DrawSolidAreas clamps its index to 0 and 1, so a further palette needs that limit raised as
// well.
const Palette kPalettes[] = {
    {{350, 365},
     {52, 62},
     160,
     {QColor::fromHsv(205, 45, 250), QColor(226, 226, 226)},
     QColor::fromHsv(205, 110, 235),
     QColor::fromHsv(100, 150, 150)},
    {{2, 16},
     {95, 115},
     120,
     {QColor::fromHsv(120, 38, 245), QColor::fromHsv(38, 50, 238)},
     QColor::fromHsv(25, 150, 240),
     QColor::fromHsv(215, 170, 140)},
};

// A solid area's core: its mask shrunk away from its edges, without print near it.
constexpr int kCoreInset = 4;
const QColor kCellInk(30, 30, 34);

// Averages the page over the core and rescales each channel so that the paper counts as 255: a
// mean of 200 on paper of 250 gives 204. The page must have 32-bit pixels, the core one byte a
// pixel and at least the page's size, and no paper channel may be zero.
QColor RelativeToPaper(const QImage& page, const QImage& core, const QColor& paper)
{
    double sums[3] = {0, 0, 0};
    qint64 count = 0;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        const uchar* set = core.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            if (!set[x])
                continue;
            sums[0] += qRed(row[x]), sums[1] += qGreen(row[x]), sums[2] += qBlue(row[x]);
            ++count;
        }
    }
    // An empty core, as from a shape too small to survive the shrinking, yields an invalid colour
    // instead of a division by zero.
    if (count == 0)
        return QColor();
    const int paperChannels[3] = {paper.red(), paper.green(), paper.blue()};
    int relative[3];
    for (int c = 0; c < 3; ++c)
        relative[c] = std::min(255, int(std::lround(sums[c] / double(count) * 255.0 / paperChannels[c])));
    return QColor(relative[0], relative[1], relative[2]);
}

class SolidPainter {
public:
    // The paper's colour is read from the top left pixel, so that pixel must be bare paper. The
    // page is held by reference and must outlive the painter.
    SolidPainter(QImage& page, const QImage& print, int dpi)
        : m_page(page),
          m_print(print),
          m_dpi(dpi),
          m_paper(page.pixelColor(0, 0))
    {
    }

    // Draws `shape` in `colour` as ink on the paper, and then `cut` over it (told whether it
    // draws on the page or on its mask); `kind`'s core is the shape without the cut and the
    // print.
    template <typename Draw, typename Cut>
    void Add(const QString& kind, const QColor& colour, Draw draw, Cut cut)
    {
        {
            // This scope ends the painter before the page is read back below.
            QPainter painter(&m_page);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Multiplying lets print already on the page show through the ink: paper of 250 under
            // a channel of 204 becomes 200, while black stays black. The cut is then painted
            // opaquely.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            draw(painter);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            cut(painter, false);
        }
        QImage shape = BlankMask(m_page.size());
        QImage cuts = BlankMask(m_page.size());
        {
            QPainter mask(&shape);
            mask.setPen(Qt::NoPen);
            mask.setBrush(Qt::white);
            draw(mask);
            QPainter cutMask(&cuts);
            cut(cutMask, true);
        }
        // Keeps the blurred edges of print out of the core: 3 pixels at 150 dpi, 7 at 300, and
        // never under 2.
        const int clearance = std::max(2, m_dpi / 40);
        const QImage core =
            Without(Without(Shrunk(shape, kCoreInset), Grown(cuts, kCoreInset)), Grown(m_print, clearance));
        // The colour is measured at once, so shapes added later cannot alter it.
        m_areas.append({kind, core, RelativeToPaper(m_page, core, m_paper)});
    }

    QList<SolidArea> Areas() const { return m_areas; }
    QColor Paper() const { return m_paper; }

private:
    QImage& m_page;
    QImage m_print;
    int m_dpi;
    QColor m_paper;
    QList<SolidArea> m_areas;
};

QString ItemText(int row)
{
    return QStringLiteral("Item %1").arg(row + 1);
}

QString PriceText(int row)
{
    return QStringLiteral("%1.00").arg(12 * (row + 3));
}

// The photograph's offset of five rows and the seal's of two and a half are written out in
// DrawSolidAreas and must change along with this.
constexpr int kTableRows = 5;

// Picks a whole number with both ends possible: bounded leaves out its limit, hence the added one.
// For 52 to 62 it draws 0 to 10.
int Between(QRandomGenerator& random, const int (&range)[2])
{
    return range[0] + int(random.bounded(range[1] - range[0] + 1));
}

}  // namespace

// The layout is in pixels, with inches scaled by the dpi, and room is not checked: the photograph
// can end nearly 5.4 inches below the text's end. The random draws run in sequence, so adding one
// shifts the places and colours that follow.
QList<SolidArea> DrawSolidAreas(QImage& picture, double textEnd, const QRectF& lineBox, const QImage& print,
                                int dpi, int palette, QRandomGenerator& random)
{
    const Palette& colours = kPalettes[std::clamp(palette, 0, 1)];
    QImage page = picture.convertToFormat(QImage::Format_RGB32);
    SolidPainter painter(page, print, dpi);
    const double inch = dpi;
    const double margin = 0.9 * inch;

    const QColor highlighter =
        QColor::fromHsv(Between(random, colours.highlighterHues), colours.highlighterSaturation, 255);
    const QRectF marked(lineBox.x(), lineBox.y(), lineBox.width() * (0.4 + random.bounded(0.4)),
                        lineBox.height());
    // Nothing is cut here, since the marked line's letters leave the core through the print mask.
    painter.Add(
        QStringLiteral("highlighter"), highlighter, [&](QPainter& p) { p.drawRect(marked); },
        [](QPainter&, bool) {});

    // The table: five rows, the first, third and fifth shaded in turn.
    const double top = textEnd + 2.0 * inch;
    const double rowHeight = (0.28 + random.bounded(0.06)) * inch;
    const double tableWidth = (3.2 + random.bounded(0.6)) * inch;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(0.12 * inch));
    for (int row = 0; row < kTableRows; ++row) {
        const QRectF box(margin, top + row * rowHeight, tableWidth, rowHeight);
        // The print mask was made before these words, so they are passed as a cut to keep them out
        // of the row's core. The pen is set here because Add turns it off.
        auto words = [&, row](QPainter& p, bool onMask) {
            p.setFont(font);
            p.setPen(onMask ? QColor(Qt::white) : kCellInk);
            p.drawText(box.adjusted(0.1 * inch, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, ItemText(row));
            p.drawText(box.adjusted(0, 0, -0.1 * inch, 0), Qt::AlignVCenter | Qt::AlignRight, PriceText(row));
        };
        if (row % 2 == 0) {
            // Rows 0, 2 and 4 take shadings 0, 1 and 0.
            painter.Add(
                QStringLiteral("shaded row"), colours.rows[row / 2 % 2],
                [&](QPainter& p) { p.drawRect(box); }, words);
        } else {
            QPainter text(&page);
            text.setRenderHint(QPainter::TextAntialiasing);
            words(text, false);
        }
    }

    // The seal: a filled disc with its characters cut out in the paper's white.
    const double radius = (0.42 + random.bounded(0.12)) * inch;
    // Half an inch of paper separates the table from the seal, whose centre is level with the
    // middle of the third row.
    const QPointF centre(margin + tableWidth + 0.5 * inch + radius, top + 2.5 * rowHeight);
    const QColor seal = QColor::fromHsv(Between(random, colours.sealHues) % 360,
                                        200 + int(random.bounded(40)), 190 + int(random.bounded(40)));
    QFont sealFont(QStringLiteral("Noto Sans CJK SC"));
    sealFont.setPixelSize(int(radius * 0.7));
    painter.Add(
        QStringLiteral("seal"), seal, [&](QPainter& p) { p.drawEllipse(centre, radius, radius); },
        [&](QPainter& p, bool onMask) {
            p.setFont(sealFont);
            p.setPen(onMask ? QColor(Qt::white) : painter.Paper());
            p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                       Qt::AlignCenter, QStringLiteral("印"));
        });

    // The photograph: a sky over a field, each with a gentle gradient.
    const QRectF photo(margin, top + 5 * rowHeight + 0.3 * inch, (2.0 + random.bounded(0.5)) * inch,
                       (1.1 + random.bounded(0.3)) * inch);
    const double horizon = photo.top() + photo.height() * (0.45 + random.bounded(0.15));
    const QRectF sky(photo.topLeft(), QPointF(photo.right(), horizon));
    const QRectF field(QPointF(photo.left(), horizon), photo.bottomRight());
    auto gradient = [](const QRectF& area, const QColor& colour) {
        QLinearGradient fade(area.topLeft(), area.bottomLeft());
        fade.setColorAt(0, colour.lighter(106));
        fade.setColorAt(1, colour.darker(106));
        return fade;
    };
    painter.Add(
        QStringLiteral("photo"), colours.sky,
        [&](QPainter& p) { p.fillRect(sky, gradient(sky, colours.sky)); }, [](QPainter&, bool) {});
    // Sky and field are separate areas of one kind, so each gets a colour of its own.
    painter.Add(
        QStringLiteral("photo"), colours.field,
        [&](QPainter& p) { p.fillRect(field, gradient(field, colours.field)); }, [](QPainter&, bool) {});
    picture = page.convertToFormat(picture.format());
    return painter.Areas();
}

// Builds its lines from the same helpers that draw the cells, so the expected text follows the
// table; the first is "Item 1 36.00".
QStringList SolidAreasText()
{
    QStringList lines;
    for (int row = 0; row < kTableRows; ++row)
        lines << ItemText(row) + QLatin1Char(' ') + PriceText(row);
    return lines;
}

// Enlarges the picture to the right and below: 1000 by 1400 with a share of 0.1 becomes 1100 by
// 1540.
QImage WithDeskBand(const QImage& picture, double share, QRandomGenerator& random)
{
    const QSize size(int(picture.width() * (1 + share)), int(picture.height() * (1 + share)));
    QImage desk(size, QImage::Format_RGB888);
    // Dark wood: streaks along the grain that wander a little, and a finer grain over them.
    const double base[3] = {96 + random.bounded(20.0), 64 + random.bounded(12.0), 42 + random.bounded(10.0)};
    const double period = 6 + random.bounded(6);
    const double phase = random.bounded(6.28);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = desk.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const double wander = 3.0 * std::sin(y * 0.013 + phase) + 1.5 * std::sin(y * 0.047);
            const double streak = std::sin((x + wander) * 6.2832 / period);
            const double fine = std::sin((x * 0.9 + y * 0.05) * 1.7 + std::sin(y * 0.31 + x * 0.11));
            // The shade stays between 0.56 and 1, so the base is the wood's brightest colour.
            const double shade = 0.78 + 0.16 * streak + 0.06 * fine;
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(base[c] * shade, 0.0, 255.0));
        }
    }
    // The page keeps its place at the origin, so positions measured on it still hold; PaddedMask
    // and DeskMask rely on this.
    QPainter(&desk).drawImage(0, 0, picture);
    return desk.convertToFormat(picture.format());
}

QImage PaddedMask(const QImage& mask, QSize size)
{
    if (mask.size() == size)
        return mask;
    QImage padded = BlankMask(size);
    QPainter(&padded).drawImage(0, 0, mask);
    return padded;
}

QImage DeskMask(QSize page, QSize size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(255);
    QPainter(&mask).fillRect(QRect(QPoint(0, 0), page), Qt::black);
    return mask;
}

}  // namespace documenttest
