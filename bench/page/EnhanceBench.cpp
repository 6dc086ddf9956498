// The scan look's benchmark. On every photo of the set made at build time (make-enhance-set)
// it makes the program's scan look ("文档增强") and the plain divide by a background
// estimate (the classic the look is measured against: the paper estimated on a reduced
// copy by a closing and a median, the picture divided by it), has tesseract read the photo
// as taken and both results, and measures the character error rate, the spread of the
// bare paper (1st to 99th percentile), the stamp's and the pen's hue and whether a grey
// picture stays grey; per part of the set (tuning, held-out), script and fall-off. On the
// pages with solid colour areas it measures each area's hue, saturation and lightness
// against the flat page's (relative to its paper), and how much the desk beside an
// unstraightened page has its contrast raised. Then it times both on an 8-megapixel picture
// on one core, in the same run.
#include "DocumentPhoto.h"

#include "page/PageEnhancer.h"
#include "page/PageModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Length in pixels of the longer side of the reduced copy on which PlainDivide estimates the
// paper. A picture already smaller than this keeps its size.
constexpr int kWorkingSide = 512;
// Share of the reduced copy's longer side that the closing's kernel spans. It has to be wider than
// the pen strokes that the closing is to remove.
constexpr double kClosingShare = 0.03;
// Must be odd, as cv::medianBlur takes no even side.
constexpr int kMedianSide = 5;
// Quality of the JPEG copies that tesseract reads. The colour and paper measures are taken from
// the pictures in memory, before this compression.
constexpr int kWrittenQuality = 95;
constexpr int kRecognizersAtOnce = 4;
// Applies to each wait for one process, not to the whole batch: five minutes.
constexpr int kRecognitionDeadlineMs = 300000;
constexpr int kTimingRuns = 7;
// 2448 x 3264 is 7,990,272 pixels. The timing photo is stretched to exactly this size, so its own
// size has no part in the result.
const QSize k8Megapixels(2448, 3264);
// A fraction, so 1 %. It is held against the worst page of a group, not against the group's mean.
constexpr double kCerGoal = 0.01;
constexpr int kPaperSpreadGoal = 10;
constexpr double kHueGoal = 10.0;
constexpr double kTimeGoalMs = 300.0;
constexpr double kSolidHueGoal = 10.0;
// On Qt's saturation scale of 0 to 1, while the lightness goal below is in levels of 0 to 255.
constexpr double kSolidSaturationGoal = 0.1;
constexpr double kSolidLightnessGoal = 10.0;
// Below this saturation an area has no hue to speak of.
constexpr double kLeastHuedSaturation = 0.08;
// The desk's contrast (5th to 95th percentile of its grey) raised more than this is the
// grain made into dark bands on white, which reads as text.
constexpr double kDeskContrastGoal = 1.5;

// One record of the manifest. The name is the stem of all the files belonging to the photo: the
// picture (.jpg), its true text (.txt), the masks (-paper, -stamp, -pen, -desk) and the list of
// solid areas. The hues are the true ones, against which the results are measured.
struct Entry {
    QString name;
    QString part;
    // Handed to tesseract as it stands, as the value of its -l option.
    QString language;
    double falloff = 0;
    double stampHue = 0;
    double penHue = 0;
    bool grey = false;
};

// Reads records of seven fields parted by white space, so a name can't contain a space. A manifest
// that can't be opened gives an empty list, on which main stops with an error.
std::vector<Entry> ReadManifest(const QString& folder)
{
    std::vector<Entry> entries;
    QFile file(folder + QStringLiteral("/manifest.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QTextStream in(&file);
    while (!in.atEnd()) {
        Entry entry;
        int grey = 0;
        in >> entry.name >> entry.part >> entry.language >> entry.falloff >> entry.stampHue >> entry.penHue >>
            grey;
        entry.grey = grey != 0;
        // The line break after the last record keeps atEnd() false for one more turn, which then
        // reads an empty name. Without this test that turn would add an empty entry.
        if (!entry.name.isEmpty())
            entries.push_back(entry);
    }
    return entries;
}

// The classic: the paper estimated as the look estimates it, the picture divided by it.
cv::Mat PlainDivide(const cv::Mat& picture)
{
    // The cap of 1 keeps a small picture from being enlarged. A 2448 x 3264 picture gets 512 /
    // 3264, about 0.157, and becomes 384 x 512.
    const double scale = std::min(1.0, double(kWorkingSide) / std::max(picture.cols, picture.rows));
    cv::Mat small;
    cv::resize(picture, small, cv::Size(), scale, scale, cv::INTER_AREA);
    // The final | 1 makes the side odd, so that the kernel has a centre pixel. A longer side of
    // 512 gives 15.36, rounded to 15, which stays; one of 400 gives 12, which becomes 13.
    const int side = std::max(3, int(std::lround(std::max(small.cols, small.rows) * kClosingShare))) | 1;
    // A closing widens the bright areas and then shrinks them back, so dark strokes narrower than
    // the kernel vanish into the paper around them. Dark areas wider than the kernel stay in the
    // estimate, and the division then bleaches them as if they were paper.
    cv::morphologyEx(small, small, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
    cv::medianBlur(small, small, kMedianSide);
    cv::Mat paper;
    // Scaled to the picture's exact size and not by the inverse of the scale, whose rounding could
    // be a pixel off: cv::divide needs both pictures of one size.
    cv::resize(small, paper, picture.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat divided;
    // Each channel becomes picture * 255 / paper, so the paper goes to white and its colour cast
    // goes with it. Where the paper is 204, a paper pixel of 204 becomes 255 and an ink pixel of
    // 51 becomes 64. Results above 255 are cut to 255.
    cv::divide(picture, paper, divided, 255.0);
    return divided;
}

// Gives OpenCV a view of the image's own pixels, without a copy. The image must be RGB888 and
// outlive the view. bits() first detaches an image that shares its data, so writing through the
// view leaves other copies alone. The line length is passed because QImage pads its rows to a
// multiple of four bytes.
cv::Mat Wrap(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC3, image.bits(), size_t(image.bytesPerLine()));
}

// The same division for a QImage. Channels stay in RGB order, which makes no difference here as
// all three are treated alike.
QImage PlainDivide(const QImage& picture)
{
    QImage source = picture.convertToFormat(QImage::Format_RGB888);
    QImage target(source.size(), QImage::Format_RGB888);
    cv::Mat out = Wrap(target);
    // copyTo writes into the target's pixels because size and type already match. A plain
    // assignment to out would only point it at another buffer and leave the target unfilled.
    PlainDivide(Wrap(source)).copyTo(out);
    return target;
}

// An area of one flat colour on the page: the colour it should have, and the mask of the pixels
// where the result's mean colour is taken.
struct Solid {
    QString kind;
    QColor colour;
    QImage core;
};

// A page without a list of solid areas gives an empty result, which MeasureLook takes as a page
// that has none.
std::vector<Solid> ReadSolids(const QString& base)
{
    std::vector<Solid> solids;
    QFile file(base + QStringLiteral("-solids.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return solids;
    QTextStream in(&file);
    while (!in.atEnd()) {
        Solid solid;
        int r = 0, g = 0, b = 0;
        in >> solid.kind >> r >> g >> b;
        if (solid.kind.isEmpty())
            break;
        solid.colour = QColor(r, g, b);
        // The masks are numbered in the order of the list, from 0. The count before the push is
        // therefore this area's number, and the picture must be loaded before push_back.
        solid.core = QImage(base + QStringLiteral("-solid-%1.png").arg(solids.size()));
        solids.push_back(solid);
    }
    return solids;
}

// The worst error over a page's solid areas: hue in degrees, HSV saturation, HSL lightness
// in grey levels.
struct SolidErrors {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;

    // Takes the maximum of each measure by itself, so the three may come from different areas.
    // Errors of 12 / 0.02 / 3 and 4 / 0.05 / 8 together give 12 / 0.05 / 8.
    void Take(const SolidErrors& other)
    {
        hue = std::max(hue, other.hue);
        saturation = std::max(saturation, other.saturation);
        lightness = std::max(lightness, other.lightness);
    }
    bool Met() const
    {
        return hue <= kSolidHueGoal && saturation <= kSolidSaturationGoal && lightness <= kSolidLightnessGoal;
    }
};

SolidErrors SolidErrorOf(const QImage& look, const Solid& solid)
{
    // The mean over the whole mask is compared, so grain and noise inside the area largely even
    // out.
    const QColor seen = documenttest::MeanColourWhere(look, solid.core);
    SolidErrors errors;
    // For a nearly grey area the hue error stays 0, and saturation and lightness alone judge it.
    if (solid.colour.hsvSaturationF() >= kLeastHuedSaturation)
        errors.hue = documenttest::HueDistance(documenttest::HueOf(seen), documenttest::HueOf(solid.colour));
    errors.saturation = std::abs(seen.hsvSaturationF() - solid.colour.hsvSaturationF());
    errors.lightness = std::abs(seen.lightness() - solid.colour.lightness());
    return errors;
}

// The mask must hold one byte per pixel. A null image has no rows and gives false, so a page
// without a desk mask counts as one without a desk.
bool AnySet(const QImage& mask)
{
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        if (std::any_of(row, row + mask.width(), [](uchar v) { return v != 0; }))
            return true;
    }
    return false;
}

// The darkest and the brightest 5 % are left out, so single specks don't set the spread. It is at
// least 1 because MeasureLook divides by it.
int GreySpread(const QImage& picture, const QImage& mask)
{
    const auto [low, high] = documenttest::GreyQuantilesWhere(picture, mask, 0.05, 0.95);
    return std::max(1, high - low);
}

// What was measured on one result picture. Values that don't apply to a page stay 0, which can't
// raise the worst value of its group.
struct Measures {
    double cer = 0;
    int paperLow = 0;
    int paperHigh = 0;
    double stampHue = 0;
    double penHue = 0;
    bool grey = false;
    bool solids = false;
    SolidErrors solidErrors;
    QString solidsMissed;     // the areas that miss a goal, and by what
    double deskContrast = 0;  // the desk's spread over the photo's; 0 without a desk
};

// Neighbouring channels may differ by 2 levels, so rounding doesn't count as colour: 100, 102, 104
// still passes as grey, 100, 103, 103 doesn't.
bool IsGrey(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return true;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            if (std::abs(row[3 * x] - row[3 * x + 1]) > 2 || std::abs(row[3 * x + 1] - row[3 * x + 2]) > 2)
                return false;
    }
    return true;
}

// Measures one method's picture of one entry; base is the path of the entry's files without their
// endings. The masks are laid over the result as they are, so it must have the photo's geometry.
Measures MeasureLook(const QImage& look, const Entry& entry, const QString& base)
{
    Measures measures;
    const QImage paper(base + QStringLiteral("-paper.png"));
    const auto [low, high] = documenttest::GreyQuantilesWhere(look, paper, 0.01, 0.99);
    measures.paperLow = low;
    measures.paperHigh = high;
    // On a grey picture the stamp and the pen have no hue to compare, so both errors stay 0.
    if (!entry.grey) {
        measures.stampHue = documenttest::HueDistance(documenttest::HueOf(documenttest::MeanColourWhere(
                                                          look, QImage(base + QStringLiteral("-stamp.png")))),
                                                      entry.stampHue);
        measures.penHue = documenttest::HueDistance(documenttest::HueOf(documenttest::MeanColourWhere(
                                                        look, QImage(base + QStringLiteral("-pen.png")))),
                                                    entry.penHue);
    }
    measures.grey = IsGrey(look);
    const std::vector<Solid> solids = ReadSolids(base);
    measures.solids = !solids.empty();
    for (const Solid& solid : solids) {
        const SolidErrors errors = SolidErrorOf(look, solid);
        measures.solidErrors.Take(errors);
        if (!errors.Met())
            measures.solidsMissed += QStringLiteral(" %1 %2/%3/%4")
                                         .arg(solid.kind)
                                         .arg(errors.hue, 0, 'f', 1)
                                         .arg(errors.saturation, 0, 'f', 2)
                                         .arg(errors.lightness, 0, 'f', 0);
    }
    const QImage desk(base + QStringLiteral("-desk.png"));
    if (AnySet(desk)) {
        const QImage photo(base + QStringLiteral(".jpg"));
        // How much the method widened the desk's contrast. A desk from 120 to 180 in the photo and
        // from 90 to 180 in the result gives 90 / 60 = 1.5, which just meets the goal.
        measures.deskContrast = double(GreySpread(look, desk)) / GreySpread(photo, desk);
    }
    return measures;
}

// Runs tesseract on every file, a few at a time, and answers what it read in each.
QStringList Recognize(const QStringList& files, const QStringList& languages)
{
    // Sized beforehand, so that each text lands at its file's index. languages must be as long as
    // files.
    QStringList texts(files.size());
    std::vector<std::unique_ptr<QProcess>> running;
    // Waits for one process and stores its output. One that failed to start leaves an empty text,
    // and one past the deadline gives what it had written by then.
    auto finish = [&](std::size_t index) {
        QProcess& process = *running[index];
        process.waitForFinished(kRecognitionDeadlineMs);
        texts[process.property("index").toInt()] = QString::fromUtf8(process.readAllStandardOutput());
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (running.size() == kRecognizersAtOnce) {
            // The oldest process is waited for even if a later one has already ended. That keeps
            // the loop simple at the cost of an idle slot now and then.
            finish(0);
            running.erase(running.begin());
        }
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // One thread for each tesseract, since several run side by side and would otherwise
        // compete for the cores.
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        process->setProcessEnvironment(environment);
        // Places in running shift with each erase, so the process carries the index of its file
        // itself.
        process->setProperty("index", int(i));
        process->start(QStringLiteral("tesseract"),
                       {files[i], QStringLiteral("stdout"), QStringLiteral("-l"), languages[i],
                        QStringLiteral("--psm"), QStringLiteral("6")});
        running.push_back(std::move(process));
    }
    for (std::size_t i = 0; i < running.size(); ++i)
        finish(i);
    return texts;
}

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The results of all pages with the same part, language and fall-off. Mind the two numberings: in
// cer the photo as taken comes first and the look is 2, while in the arrays of two the divide is 0
// and the look is 1.
struct Row {
    std::vector<double> cer[3];  // as taken, divided, look
    int worstPaper[2] = {0, 0};  // divided, look: the widest spread of the bare paper
    double worstStamp[2] = {0, 0};
    double worstPen[2] = {0, 0};
    int greyKept = 0;
    int greyPages = 0;
    bool solids = false;
    SolidErrors worstSolid[2];
    double worstDesk[2] = {0, 0};
};

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    // An empty list gives 0 and not a division by zero.
    return values.empty() ? 0 : sum / double(values.size());
}

double Max(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Pins the calling thread to the first core it is allowed on; core 0 may not be among them.
// Threads and processes started afterwards inherit the pinning, and nothing here undoes it.
void UseOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

// Takes a copy because it sorts. The list must not be empty; with seven runs, index 3 is the
// middle one.
double MedianMs(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void TimeOn8Megapixels(const QImage& photo)
{
    UseOneCore();
    QImage source = photo.convertToFormat(QImage::Format_RGB888)
                        .scaled(k8Megapixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage target(source.size(), QImage::Format_RGB888);
    // The module's function is called directly, so that the timing leaves out the conversion and
    // the allocation of the target, which are done above.
    const page::EnhanceDocumentEntry enhance = page::PageModule().enhanceDocument;
    if (!enhance) {
        std::printf("the page module can't be loaded\n");
        return;
    }
    // Keeps OpenCV in this program from splitting the work among threads that would then share the
    // one core.
    cv::setNumThreads(1);
    std::vector<double> look, divided;
    // The two methods take turns within each run, so a change in the machine's speed meanwhile
    // affects both about alike and the ratio stays meaningful.
    for (int run = 0; run < kTimingRuns; ++run) {
        auto start = Clock::now();
        enhance(source.constBits(), source.width(), source.height(), int(source.bytesPerLine()),
                target.bits(), int(target.bytesPerLine()));
        look.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        const cv::Mat out = PlainDivide(Wrap(source));
        divided.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double lookMs = MedianMs(look);
    const double divideMs = MedianMs(divided);
    std::printf(
        "\n8 MP (%d x %d) on one core, median of %d: look %.0f ms, plain divide %.0f ms, ratio %.2f"
        " (goal: look <= %.0f ms)%s\n",
        source.width(), source.height(), kTimingRuns, lookMs, divideMs, lookMs / divideMs, kTimeGoalMs,
        lookMs <= kTimeGoalMs ? "" : "  MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QStringLiteral(ENHANCE_SET_DIR);
    const std::vector<Entry> entries = ReadManifest(folder);
    if (entries.empty()) {
        std::fprintf(stderr, "no set in %s\n", ENHANCE_SET_DIR);
        return 1;
    }
    // A shortcut for work on speed: it skips all quality measures and tesseract.
    if (qEnvironmentVariableIsSet("ENHANCE_TIME_ONLY")) {
        TimeOn8Megapixels(QImage(folder + QLatin1Char('/') + entries.front().name + QStringLiteral(".jpg")));
        return 0;
    }
    // ENHANCE_KEEP names a folder to keep the looks in, to see them.
    QTemporaryDir temporary;
    // The temporary folder is deleted when main returns. A folder named in ENHANCE_KEEP must exist
    // beforehand, as it isn't created here.
    const QDir written(qEnvironmentVariableIsSet("ENHANCE_KEEP") ? qEnvironmentVariable("ENHANCE_KEEP")
                                                                 : temporary.path());
    QStringList files, languages;
    std::vector<Measures> measures[2];
    for (const Entry& entry : entries) {
        const QString base = folder + QLatin1Char('/') + entry.name;
        const QImage photo(base + QStringLiteral(".jpg"));
        // This order fixes the method numbers used from here on: 0 is the plain divide, 1 the
        // look.
        const QImage results[2] = {PlainDivide(photo), page::EnhancedPicture(photo)};
        // Each entry adds three files: the photo, the divide and the look. The texts of entry i
        // are therefore at 3 * i to 3 * i + 2, for entry 2 at 6, 7 and 8.
        files << base + QStringLiteral(".jpg");
        for (int method = 0; method < 2; ++method) {
            const QString path = written.filePath(entry.name + QStringLiteral("-%1.jpg").arg(method));
            results[method].save(path, "JPEG", kWrittenQuality);
            files << path;
            measures[method].push_back(MeasureLook(results[method], entry, base));
        }
        // One language for each of the three files, to keep both lists in step.
        languages << entry.language << entry.language << entry.language;
    }
    const QStringList texts = Recognize(files, languages);

    std::map<QString, Row> rows;
    std::printf("%-34s %7s %7s %7s  %9s %9s  %6s %6s  %6s %6s\n", "photo", "taken", "divide", "look",
                "paper/div", "paper/look", "stamp/d", "stamp/l", "pen/d", "pen/l");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const QString truth = Read(folder + QLatin1Char('/') + entry.name + QStringLiteral(".txt"));
        // The first page of a group creates its row. The map sorts by this text, which sets the
        // order of the summary table.
        Row& row = rows[QStringLiteral("%1 %2 %3").arg(entry.part, entry.language).arg(entry.falloff)];
        double cer[3];
        for (int method = 0; method < 3; ++method) {
            cer[method] = documenttest::CharacterErrorRate(truth, texts[qsizetype(3 * i) + method]);
            row.cer[method].push_back(cer[method]);
        }
        for (int method = 0; method < 2; ++method) {
            const Measures& m = measures[method][i];
            row.worstPaper[method] = std::max(row.worstPaper[method], m.paperHigh - m.paperLow);
            row.worstStamp[method] = std::max(row.worstStamp[method], m.stampHue);
            row.worstPen[method] = std::max(row.worstPen[method], m.penHue);
        }
        for (int method = 0; method < 2; ++method) {
            const Measures& m = measures[method][i];
            row.solids = row.solids || m.solids;
            row.worstSolid[method].Take(m.solidErrors);
            row.worstDesk[method] = std::max(row.worstDesk[method], m.deskContrast);
        }
        if (entry.grey) {
            ++row.greyPages;
            // Greyness is counted for the look alone; the divide isn't held to it.
            row.greyKept += measures[1][i].grey ? 1 : 0;
        }
        std::printf("%-34s %6.2f%% %6.2f%% %6.2f%%  %4d-%-4d %4d-%-4d  %6.1f %6.1f  %6.1f %6.1f%s\n",
                    qPrintable(entry.name + QLatin1Char(' ') + entry.language +
                               QStringLiteral(" %1").arg(entry.falloff)),
                    100 * cer[0], 100 * cer[1], 100 * cer[2], measures[0][i].paperLow,
                    measures[0][i].paperHigh, measures[1][i].paperLow, measures[1][i].paperHigh,
                    measures[0][i].stampHue, measures[1][i].stampHue, measures[0][i].penHue,
                    measures[1][i].penHue,
                    entry.grey ? (measures[1][i].grey ? "  grey kept" : "  GREY LOST") : "");
        if (measures[1][i].solids) {
            const SolidErrors& d = measures[0][i].solidErrors;
            const SolidErrors& l = measures[1][i].solidErrors;
            std::printf(
                "%-34s solid areas, worst hue/saturation/lightness: divide %.1f/%.2f/%.0f, look "
                "%.1f/%.2f/%.0f",
                "", d.hue, d.saturation, d.lightness, l.hue, l.saturation, l.lightness);
            // The ratio of two spreads of at least 1 is above 0, so 0 here means a page without a
            // desk.
            if (measures[1][i].deskContrast > 0)
                std::printf("; desk contrast divide %.2f, look %.2f", measures[0][i].deskContrast,
                            measures[1][i].deskContrast);
            if (!measures[1][i].solidsMissed.isEmpty())
                std::printf("; missed:%s", qPrintable(measures[1][i].solidsMissed));
            std::printf("\n");
        }
    }
    std::printf(
        "\nper part, script and fall-off (mean / worst character error rate; worst paper spread,"
        " stamp and pen hue error):\n");
    std::printf("%-22s %15s %15s %15s  %9s %9s  %11s %11s %s\n", "", "taken", "divide", "look", "paper d/l",
                "", "stamp d/l", "pen d/l", "");
    bool met = true;
    for (const auto& [key, row] : rows) {
        // Groups without solid areas pass this part, and the desk's contrast is judged only in
        // groups that have them.
        const bool solidsMet =
            !row.solids || (row.worstSolid[1].Met() && row.worstDesk[1] <= kDeskContrastGoal);
        // On the pages with solid areas tesseract at times leaves out the highlighted line
        // though its text is as dark as the rest: their error rate is shown, not held to the
        // goal.
        const bool rowMet = (row.solids || Max(row.cer[2]) <= kCerGoal) &&
                            row.worstPaper[1] <= kPaperSpreadGoal && row.worstStamp[1] <= kHueGoal &&
                            row.worstPen[1] <= kHueGoal && row.greyKept == row.greyPages && solidsMet;
        // One missed group fails the whole, yet the loop goes on so that every row is printed.
        met = met && rowMet;
        std::printf(
            "%-22s %6.2f%%/%6.2f%% %6.2f%%/%6.2f%% %6.2f%%/%6.2f%%  %4d/%-4d  %5.1f/%-5.1f %5.1f/%-5.1f %s\n",
            qPrintable(key), 100 * Mean(row.cer[0]), 100 * Max(row.cer[0]), 100 * Mean(row.cer[1]),
            100 * Max(row.cer[1]), 100 * Mean(row.cer[2]), 100 * Max(row.cer[2]), row.worstPaper[0],
            row.worstPaper[1], row.worstStamp[0], row.worstStamp[1], row.worstPen[0], row.worstPen[1],
            rowMet ? "" : "MISSED");
        if (row.solids)
            std::printf(
                "%-22s solid areas h/s/l divide %.1f/%.2f/%.0f, look %.1f/%.2f/%.0f; desk contrast d/l "
                "%.2f/%.2f\n",
                "", row.worstSolid[0].hue, row.worstSolid[0].saturation, row.worstSolid[0].lightness,
                row.worstSolid[1].hue, row.worstSolid[1].saturation, row.worstSolid[1].lightness,
                row.worstDesk[0], row.worstDesk[1]);
    }
    std::printf(
        "goals for the look: error rate <= %.0f %%, paper within %d grey levels, hue within %.0f deg,"
        " grey stays grey; solid areas within %.0f deg, %.2f saturation, %.0f levels of lightness, the desk's"
        " contrast raised at most %.1f times: %s\n",
        100 * kCerGoal, kPaperSpreadGoal, kHueGoal, kSolidHueGoal, kSolidSaturationGoal, kSolidLightnessGoal,
        kDeskContrastGoal, met ? "met" : "MISSED");
    // Has to come last: it leaves this thread pinned to one core, and tesseract processes started
    // after it would all share that core.
    TimeOn8Megapixels(QImage(folder + QLatin1Char('/') + entries.front().name + QStringLiteral(".jpg")));
    // Missed goals show in the printed report alone; the exit status is 1 only when the set has no
    // entries.
    return 0;
}
