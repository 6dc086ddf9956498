/*
 * Turns printed text into a photo of an open book, and separately reads pictures back with
 * tesseract. MakeBookPhoto prints two flat pages, works out the surface of the bent paper, and
 * then goes backwards from each photo pixel, through the book's turn and the camera's view, to the
 * spot on the paper that it shows. Blur, noise and JPEG follow in that order, and the photo handed
 * back is the decoded JPEG. One generator seeded from the recipe serves first the sentences and
 * then the noise, so the order of the draws decides the picture.
 */
#include "BookPhoto.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace booktest {

namespace {

// Inches times the recipe's dpi give pixels: at 150 dpi a page is 825 × 1245 pixels, with margins
// of 90 pixels at the sides and 105 at the top and bottom.
constexpr double kPageWidthInches = 5.5;
constexpr double kPageHeightInches = 8.3;
constexpr double kSideMarginInches = 0.6;
constexpr double kTopMarginInches = 0.7;
constexpr double kLineSpacing = 1.6;
constexpr double kPointsPerInch = 72.0;
// The camera looks down from this many page heights above the desk.
constexpr double kCameraHeightInPages = 1.6;
// The desk shows around the book by this share of a page's width.
constexpr double kDeskBorder = 0.08;
// A page rises from the spine within this share of its width.
constexpr double kRiseReach = 0.3;
// At this share of a page's width from the spine the gutter's shadow has faded to 1/e of its
// depth.
constexpr double kGutterReach = 0.06;
// The facing page shows by this share of its width beside a single page.
constexpr double kFacingShare = 0.18;
const QColor kPaper(246, 244, 238);
const QColor kInk(30, 30, 34);
const QColor kDesk(92, 74, 58);

// One index picks from all three lists, so they must keep the same number of sentences; they also
// tell the same story in the same order.
const char* const kEnglish[] = {
    "The old lighthouse stood at the end of the harbour wall for two hundred years.",
    "Every evening the keeper climbed the stairs to light the great lamp.",
    "Ships that passed the rocks at night depended on its steady beam.",
    "In winter the storms came from the west and the waves broke over the wall.",
    "The village below kept its boats drawn up on the shingle beach.",
    "Fishermen mended their nets in the shelter of the stone cottages.",
    "A narrow road wound up the hill towards the church and the school.",
    "On market days the square was full of stalls selling fish and bread.",
    "The children learned to swim in the cold water of the little bay.",
    "When the railway came, visitors arrived from the cities each summer.",
    "Hotels were built along the cliff and the harbour grew busier.",
    "Today the lamp is worked by machines and the keeper's house is a museum.",
    "Its rooms show the tools, the logbooks and the letters of the families.",
    "From the gallery one can see the islands on a clear afternoon.",
};

const char* const kSimplified[] = {
    "古老的灯塔在港口防波堤的尽头矗立了两百年。",   "每天傍晚，看守人都要爬上楼梯点亮那盏大灯。",
    "夜里经过礁石的船只全靠它稳定的光束指引方向。", "冬天风暴从西边袭来，海浪越过堤岸拍打着石头。",
    "山下的村庄把渔船拖上卵石铺成的海滩。",         "渔民们在石头小屋的背风处修补渔网。",
    "一条狭窄的道路蜿蜒上山，通向教堂和学校。",     "赶集的日子里，广场上摆满了卖鱼和面包的摊位。",
    "孩子们在小海湾冰冷的海水里学会了游泳。",       "铁路通车以后，每年夏天都有城里的游客到来。",
    "悬崖边建起了旅馆，港口也变得更加繁忙。",       "如今灯塔由机器操作，看守人的房子成了博物馆。",
    "展室里陈列着工具、航海日志和家人的书信。",     "天气晴朗的下午，从瞭望台上可以看见远处的岛屿。",
};

const char* const kTraditional[] = {
    "古老的燈塔在港口防波堤的盡頭矗立了兩百年。",   "每天傍晚，看守人都要爬上樓梯點亮那盞大燈。",
    "夜裡經過礁石的船隻全靠它穩定的光束指引方向。", "冬天風暴從西邊襲來，海浪越過堤岸拍打著石頭。",
    "山下的村莊把漁船拖上卵石鋪成的海灘。",         "漁民們在石頭小屋的背風處修補漁網。",
    "一條狹窄的道路蜿蜒上山，通向教堂和學校。",     "趕集的日子裡，廣場上擺滿了賣魚和麵包的攤位。",
    "孩子們在小海灣冰冷的海水裡學會了游泳。",       "鐵路通車以後，每年夏天都有城裡的遊客到來。",
    "懸崖邊建起了旅館，港口也變得更加繁忙。",       "如今燈塔由機器操作，看守人的房子成了博物館。",
    "展室裡陳列著工具、航海日誌和家人的書信。",     "天氣晴朗的下午，從瞭望台上可以看見遠處的島嶼。",
};

QString SentenceOf(Script script, QRandomGenerator& random)
{
    // The draw does not depend on the script, so a seed's first sentence is the same one in each
    // language.
    const int index = int(random.bounded(quint32(std::size(kEnglish))));
    switch (script) {
        case Script::English:
            return QString::fromUtf8(kEnglish[index]);
        case Script::Simplified:
            return QString::fromUtf8(kSimplified[index]);
        case Script::Traditional:
            return QString::fromUtf8(kTraditional[index]);
    }
    return {};
}

// Lines of running text that fill `width`: English broken between words, Chinese
// between any two characters.
QStringList WrappedLines(const BookRecipe& recipe, const QFontMetricsF& metrics, double width, int count,
                         QRandomGenerator& random)
{
    QStringList lines;
    QString line;
    const bool words = recipe.script == Script::English;
    while (lines.size() < count) {
        const QString sentence = SentenceOf(recipe.script, random);
        // Chinese needs no splitting: it is taken one QChar at a time, which works because the
        // sentences hold no surrogate pairs.
        const QStringList pieces = words ? sentence.split(QLatin1Char(' ')) : QStringList();
        const qsizetype pieceCount = words ? pieces.size() : sentence.size();
        // Stops as soon as the last line is full. The line begun after it is dropped, so exactly
        // `count` lines come back and the text may end in mid-sentence.
        for (qsizetype i = 0; i < pieceCount && lines.size() < count; ++i) {
            const QString piece = words ? pieces[i] : QString(sentence[i]);
            const QString joined = line.isEmpty() || !words ? line + piece : line + QLatin1Char(' ') + piece;
            // A piece wider than the whole width still goes on a line of its own; without the
            // second test an empty line would be put out before it.
            if (metrics.horizontalAdvance(joined) > width && !line.isEmpty()) {
                lines.append(line);
                line = piece;
            } else {
                line = joined;
            }
        }
    }
    return lines;
}

BookPage PrintPage(const BookRecipe& recipe, QRandomGenerator& random)
{
    const QSize size(int(kPageWidthInches * recipe.dpi), int(kPageHeightInches * recipe.dpi));
    BookPage page;
    page.flat = QImage(size, QImage::Format_RGB32);
    page.flat.fill(kPaper);
    QFont font(recipe.family.isEmpty() ? SansOf(recipe.script) : recipe.family);
    // 11 pt at 150 dpi is 22.9, so 23 pixels. A pixel size keeps the letters independent of the
    // screen's own resolution.
    font.setPixelSize(int(std::lround(recipe.pointSize / kPointsPerInch * recipe.dpi)));
    const QFontMetricsF metrics(font);
    const double left = kSideMarginInches * recipe.dpi;
    const double width = size.width() - 2 * left;
    const double step = kLineSpacing * font.pixelSize();
    const double top = kTopMarginInches * recipe.dpi;
    // With the sizes above, (1245 - 210) / 36.8 is 28.1, so 28 lines fit. A recipe can ask for
    // fewer lines but not get more.
    const int fitting = int((size.height() - 2 * top) / step);
    const int count = recipe.lines > 0 ? std::min(recipe.lines, fitting) : fitting;
    const QStringList lines = WrappedLines(recipe, metrics, width, count, random);
    QPainter painter(&page.flat);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(kInk);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(left, top + metrics.ascent() + double(i) * step), lines[i]);
    page.text = lines.join(QLatin1Char('\n'));
    return page;
}

// The book's surface across both pages, sampled at every half pixel of the page from
// the spine outwards: its height over the desk and where it lies across the desk.
struct Surface {
    // Pixels of paper between two samples: entry i of each list belongs to the paper i * step from
    // the spine.
    double step = 0.5;
    std::vector<double> rise;    // by distance from the spine along the paper
    std::vector<double> across;  // the distance from the spine over the desk
    // Rise gained per pixel of paper: positive while the page climbs, negative where it sinks
    // again.
    std::vector<double> slope;

    double At(const std::vector<double>& values, double along) const
    {
        // Linear between two samples; a place past the last sample takes the last value. The index
        // stops one short of the end so that i + 1 exists, which needs at least two samples.
        const double at = std::clamp(along / step, 0.0, double(values.size() - 1));
        const std::size_t i = std::min(values.size() - 2, std::size_t(at));
        const double t = at - double(i);
        return values[i] * (1 - t) + values[i + 1] * t;
    }
};

Surface SurfaceOf(const BookRecipe& recipe, double pageWidth)
{
    Surface surface;
    // The two extra samples carry the lists past the outer edge: 825 pixels give 1652 samples, the
    // last at 825.5.
    const int samples = int(pageWidth / surface.step) + 2;
    // The page's profile: a steep climb from zero at the spine that levels off, times a slow fall
    // towards the outer edge. It peaks at about 0.48 of the width and ends at about two thirds of
    // the peak.
    auto shape = [&](double d) {
        return (1 - std::exp(-d / (kRiseReach * pageWidth))) * (1 - 0.6 * d / pageWidth);
    };
    double highest = 0;
    for (int i = 0; i < samples; ++i)
        highest = std::max(highest, shape(i * surface.step));
    // Scales the profile so that its highest sample is `curl` times the width: a curl of 0.1 lifts
    // an 825 pixel page by 82.5 pixels, and a curl of 0 leaves it flat.
    const double height = recipe.curl * pageWidth / std::max(1e-9, highest);
    double x = 0;
    for (int i = 0; i < samples; ++i) {
        const double z = height * shape(i * surface.step);
        if (i > 0) {
            const double dz = z - surface.rise.back();
            // Paper bends but does not stretch, so a step that climbs covers less desk: half a
            // pixel of paper rising 0.3 covers 0.4. A rise greater than the step counts as
            // covering nothing, where the root would otherwise be NaN.
            x += std::sqrt(std::max(0.0, surface.step * surface.step - dz * dz));
            surface.slope.push_back(dz / surface.step);
        } else {
            surface.slope.push_back(0);
        }
        surface.rise.push_back(z);
        surface.across.push_back(x);
    }
    return surface;
}

// Where the camera shows a point of the book, relative to the spine's middle.
struct Projection {
    // Held by reference, so the surface must outlive the projection.
    const Surface& surface;
    // The camera's height over the desk in page pixels. It must stay above the highest rise, or
    // the divisions below lose their meaning.
    double camera;
    double pageHeight;

    // Across the photo, for paper at `along` (negative: the left page).
    double PhotoX(double along) const
    {
        // By similar triangles, paper nearer the camera lands further from the middle. Both pages
        // share one surface, so the lookup uses the distance without its sign, and the sign is put
        // back at the end.
        const double d = std::abs(along);
        const double x = surface.At(surface.across, d) * camera / (camera - surface.At(surface.rise, d));
        return along < 0 ? -x : x;
    }
    double Magnification(double along) const
    {
        // With the camera at 1992 pixels, paper 82.5 pixels up is shown 1992 / 1909.5 = 1.043
        // times its size.
        return camera / (camera - surface.At(surface.rise, std::abs(along)));
    }
};

std::vector<float> GaussianKernel(double sigma)
{
    // Three sigmas hold nearly all of the curve's weight: a sigma of 0.7 reaches 3 pixels and
    // gives 7 weights.
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(std::size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[std::size_t(i + reach)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    // Weights that sum to 1 keep the picture's brightness unchanged.
    for (float& k : kernel)
        k = float(k / sum);
    return kernel;
}

void Blur(std::vector<float>& values, int width, int height, double sigma)
{
    // Also keeps a sigma of zero from reaching the kernel, which divides by it.
    if (sigma <= 0)
        return;
    const std::vector<float> kernel = GaussianKernel(sigma);
    const int reach = int(kernel.size() / 2);
    std::vector<float> line;
    // A Gaussian can be applied along the rows and then along the columns with the same result as
    // a square window, at far less cost. The steps count floats, three to a pixel, so one loop
    // serves both directions.
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass ? height : width;
        const int lines = pass ? width : height;
        const std::ptrdiff_t step = pass ? std::ptrdiff_t(width) * 3 : 3;
        const std::ptrdiff_t lineStep = pass ? 3 : std::ptrdiff_t(width) * 3;
        line.resize(std::size_t(count));
        for (int l = 0; l < lines; ++l)
            for (int c = 0; c < 3; ++c) {
                float* first = values.data() + l * lineStep + c;
                // The line is copied first because the results overwrite it while later pixels
                // still need the old values. Past the ends the last pixel is repeated, so the
                // borders do not darken.
                for (int i = 0; i < count; ++i)
                    line[std::size_t(i)] = first[i * step];
                for (int i = 0; i < count; ++i) {
                    float sum = 0;
                    for (int k = -reach; k <= reach; ++k)
                        sum += kernel[std::size_t(k + reach)] *
                               line[std::size_t(std::clamp(i + k, 0, count - 1))];
                    first[i * step] = sum;
                }
            }
    }
}

double Gaussian(QRandomGenerator& random)
{
    // The Box-Muller method: two even draws make one normal value. The floor keeps log(0) out and
    // limits the result to about 7.4 deviations.
    const double u = std::max(1e-12, random.generateDouble());
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * random.generateDouble());
}

QRgb Sample(const QImage& page, double x, double y)
{
    // Mixes the four pixels around the point. The corner stops at the last but one column and row
    // so that its neighbours exist, and a point beyond them takes the edge pixel. The rows are
    // read as QRgb, so the page must be a 32-bit image of at least 2 × 2 pixels.
    const int x0 = std::clamp(int(std::floor(x)), 0, page.width() - 2);
    const int y0 = std::clamp(int(std::floor(y)), 0, page.height() - 2);
    const double tx = std::clamp(x - x0, 0.0, 1.0), ty = std::clamp(y - y0, 0.0, 1.0);
    const QRgb* r0 = reinterpret_cast<const QRgb*>(page.constScanLine(y0)) + x0;
    const QRgb* r1 = reinterpret_cast<const QRgb*>(page.constScanLine(y0 + 1)) + x0;
    auto mix = [&](int (*channel)(QRgb)) {
        return int(std::lround((channel(r0[0]) * (1 - tx) + channel(r0[1]) * tx) * (1 - ty) +
                               (channel(r1[0]) * (1 - tx) + channel(r1[1]) * tx) * ty));
    };
    return qRgb(mix(qRed), mix(qGreen), mix(qBlue));
}

}  // namespace

QString SansOf(Script script)
{
    switch (script) {
        case Script::English:
            return QStringLiteral("DejaVu Sans");
        case Script::Simplified:
            return QStringLiteral("Noto Sans CJK SC");
        case Script::Traditional:
            return QStringLiteral("Noto Sans CJK TC");
    }
    return {};
}

QString SerifOf(Script script)
{
    switch (script) {
        case Script::English:
            return QStringLiteral("DejaVu Serif");
        case Script::Simplified:
            return QStringLiteral("Noto Serif CJK SC");
        case Script::Traditional:
            return QStringLiteral("Noto Serif CJK TC");
    }
    return {};
}

// The names tesseract knows its language data by, in the form its -l option takes.
QString LanguageOf(Script script)
{
    switch (script) {
        case Script::English:
            return QStringLiteral("eng");
        case Script::Simplified:
            return QStringLiteral("chi_sim");
        case Script::Traditional:
            return QStringLiteral("chi_tra");
    }
    return {};
}

BookPhoto MakeBookPhoto(const BookRecipe& recipe)
{
    QRandomGenerator random(recipe.seed);
    BookPhoto photo;
    // Left page, right page; a single page is the right one, its facing page drawn too.
    BookPage left = PrintPage(recipe, random);
    // Both pages are printed whatever the recipe shows, so the right page gets the same text from
    // a seed whether it is alone or part of a spread.
    BookPage right = PrintPage(recipe, random);
    const double w = right.flat.width(), h = right.flat.height();
    const Surface surface = SurfaceOf(recipe, w);
    const Projection projection{surface, kCameraHeightInPages * h, h};
    // Negative for offFrame, which moves the frame's side inside the paper instead of leaving desk
    // beside it.
    const double border = kDeskBorder * w * (recipe.offFrame ? -1.0 : 1.0);
    const double outer = projection.PhotoX(w);
    // Photo x is counted from the spine. A flat spread at 150 dpi runs from -891 to 891, which is
    // 825 of paper and 66 of desk on each side; with offFrame it runs from -759 to 759.
    const double leftmost =
        recipe.spread ? -outer - border : (recipe.facingPage ? -kFacingShare * w : -border);
    const double rightmost = outer + border;
    // Measured at 0.6 of the width, close to the profile's peak; the desk border takes up the
    // small difference.
    const double tallest = h * projection.Magnification(kRiseReach * w * 2);
    const double top = -0.5 * tallest - std::abs(border);
    const QSize size(int(rightmost - leftmost), int(tallest + 2 * std::abs(border)));
    // Across the photo, where the paper is: a table over the photo's columns, finer than a
    // pixel, of the paper's place from the spine.
    const double tableStep = 0.25;
    const double from = -outer - w, to = outer + w;
    // PhotoX has no simple inverse, so it is tabulated once here rather than solved for each
    // pixel.
    std::vector<double> alongOf(std::size_t((to - from) / tableStep) + 2, 0);
    double along = -w;
    for (std::size_t i = 0; i < alongOf.size(); ++i) {
        const double x = from + double(i) * tableStep;
        // One walk from left to right fills the table, since PhotoX grows with the place on the
        // paper. Columns left of the paper keep -w and those right of it end at w or just beyond,
        // which the paper test below rejects.
        while (along < w && projection.PhotoX(along) < x)
            along += 0.1;
        alongOf[i] = along;
    }
    // Leads from the photo back to the unturned book, hence the minus sign. Qt applies the last
    // call first: the centre moves to the origin, the turn is made, and the centre moves back.
    const QTransform turn = QTransform()
                                .translate(size.width() / 2.0, size.height() / 2.0)
                                .rotate(-recipe.turn)
                                .translate(-size.width() / 2.0, -size.height() / 2.0);
    std::vector<float> values(std::size_t(size.width()) * size.height() * 3);
    for (int py = 0; py < size.height(); ++py)
        for (int px = 0; px < size.width(); ++px) {
            // Starting from the photo's pixels leaves no holes, as carrying paper pixels forward
            // could. The half puts the point at the pixel's centre.
            const QPointF at = turn.map(QPointF(px + 0.5, py + 0.5));
            const double x = at.x() + leftmost, y = at.y() + top;
            QRgb colour = kDesk.rgb();
            double light = 0.8;
            const double index = (x - from) / tableStep;
            if (index >= 0 && index < double(alongOf.size() - 1)) {
                const double s = alongOf[std::size_t(index)];
                // Undoes the magnification, which works from the middle of the page's height, and
                // then counts from the page's top.
                const double pageY = y / projection.Magnification(s) + 0.5 * h;
                const bool onPaper = std::abs(s) < w && std::abs(x) <= outer && pageY >= 0 && pageY < h;
                if (onPaper) {
                    const BookPage& page = s < 0 ? left : right;
                    // The left page's spine is its right edge, so a place of -10 is column w - 10
                    // there.
                    colour = Sample(page.flat, s < 0 ? s + w : s, pageY);
                    const double slope = surface.At(surface.slope, std::abs(s));
                    // The default gutter of 0.4 leaves 0.6 of the light at the spine and about
                    // 0.85 at 0.06 of the width. Paper that slopes either way is dimmed further.
                    light = (1 - recipe.gutter * std::exp(-std::abs(x) / (kGutterReach * w))) /
                            std::sqrt(1 + 0.6 * slope * slope);
                }
            }
            float* out = &values[(std::size_t(py) * size.width() + px) * 3];
            out[0] = float(qRed(colour) * light);
            out[1] = float(qGreen(colour) * light);
            out[2] = float(qBlue(colour) * light);
        }
    Blur(values, size.width(), size.height(), recipe.blur);
    QImage image(size, QImage::Format_RGB888);
    for (int py = 0; py < size.height(); ++py) {
        uchar* row = image.scanLine(py);
        // Noise comes after the blur, which would otherwise smooth it away. The sum can leave 0 to
        // 255, so it is clamped before it becomes a byte and would wrap.
        for (int i = 0; i < size.width() * 3; ++i)
            row[i] = uchar(std::clamp(
                std::lround(values[std::size_t(py) * size.width() * 3 + i] + recipe.noise * Gaussian(random)),
                0L, 255L));
    }
    QBuffer buffer(&photo.jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(recipe.jpegQuality);
    writer.write(image);
    // Decoded from the very bytes kept in `jpeg`, so the picture carries the compression's marks.
    photo.photo = QImage::fromData(photo.jpeg, "JPEG");
    // Where each page lies in the photo: its outline mapped as the camera sees it.
    const QTransform toPhoto = turn.inverted();
    auto placeOf = [&](double s0, double s1) {
        QPolygonF outline;
        // The edges bow, so four corners would not bound them; 41 places along the top and bottom
        // edges are mapped instead, using the pixel loop's steps in reverse.
        for (int i = 0; i <= 40; ++i) {
            const double s = s0 + (s1 - s0) * i / 40.0;
            const double m = projection.Magnification(s);
            for (double pageY : {0.0, h})
                outline << toPhoto.map(QPointF(projection.PhotoX(s) - leftmost, (pageY - 0.5 * h) * m - top));
        }
        // Rounded outwards and cut to the frame. The left page of the flat spread above takes x
        // from 66 to 891 and y from 66 to 1311.
        return outline.boundingRect().toAlignedRect() & QRect(QPoint(0, 0), size);
    };
    if (recipe.spread) {
        left.inPhoto = placeOf(-w, 0);
        photo.pages.push_back(left);
    }
    right.inPhoto = placeOf(0, w);
    photo.pages.push_back(right);
    return photo;
}

}  // namespace booktest

namespace booktest {

namespace {

// Four minutes for one picture.
constexpr int kReadingDeadlineMs = 240000;

}  // namespace

QString ReadText(const QImage& picture, const QString& language)
{
    // Declared before the process, so it is destroyed after it: on a timeout the process is killed
    // first and its input file removed next.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.png"));
    if (picture.isNull() || !picture.save(path))
        return {};
    QProcess tesseract;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps tesseract's OpenMP loops to one thread.
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tesseract.setProcessEnvironment(environment);
    // The output name "stdout" sends the text to standard output, and --psm 6 treats the picture
    // as one uniform block of text.
    tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout"), QStringLiteral("-l"),
                                                  language, QStringLiteral("--psm"), QStringLiteral("6")});
    // False both when the time runs out and when the program could not be started.
    if (!tesseract.waitForFinished(kReadingDeadlineMs))
        return {};
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

}  // namespace booktest
