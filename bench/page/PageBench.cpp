// The page benchmark. On every photo of the set made at build time it finds the page with
// the program's finder and with the simplest one (BaselineFinder.h), and prints per desk
// the mean IoU of found and true page (a missed page counts 0), how often a photo without a
// whole page was answered with none, and the time per 640 × 480 frame. Then it straightens
// every page found and compares it with the flat page it was made from (normalised
// cross-correlation of the grey pictures, the flat page scaled to the straightened one's
// size), and times the whole straightening of a 640 × 480 still file, as the menu command
// runs it.
// The process runs on two processors only, as the goals are set for two cores.
#include "BaselineFinder.h"
#include "DeskPhotos.h"
#include "PageScenes.h"

#include "page/BookPages.h"
#include "page/PageFinder.h"
#include "page/PageStraightener.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Corners = std::array<cv::Point2f, 4>;
using Clock = std::chrono::steady_clock;

// UseTwoCores keeps this many processors, and the report prints the same number.
constexpr int kCores = 2;
// Each run is timed on its own, so a photo adds three samples to a finder's times but only one
// answer to its score.
constexpr int kRunsPerPhoto = 3;
constexpr int kStraightenRuns = 20;
// The goals only decide which verdict is printed; a goal that is not met leaves the exit status at
// 0.
constexpr double kIouGoal = 0.95;
constexpr double kClutteredIouGoal = 0.85;
constexpr double kFrameGoalMs = 33;
// The NCC one page needs to count as matching; kNccShareGoal below is the share of pages that must
// reach it.
constexpr double kNccGoal = 0.9;
// Both pages are smoothed this much (pixels) before they are compared, the set's strongest
// camera blur: the photo's noise and the camera's blur are no fault of the straightening.
constexpr double kNccSmoothing = 1.6;
// Compared as matched >= share * straightened: with 92 pages the product is 87.4, so 88 must
// match.
constexpr double kNccShareGoal = 0.95;
constexpr double kStraightenGoalMs = 100;

// One line of truth.txt. Score and main both branch on `flat` being empty, so it must be empty
// exactly when the photo holds no whole page; the corners mean nothing then.
struct Entry {
    std::string photo;
    std::string desk;
    std::string flat;  // empty: no whole page
    Corners corners;
};

// Fields are split at white space, so no name in the set may contain a space. A file that can't be
// opened gives an empty list, which main reports as an error.
std::vector<Entry> ReadTruth(const std::string& folder)
{
    std::vector<Entry> entries;
    std::ifstream truth(folder + "/truth.txt");
    for (std::string line; std::getline(truth, line);) {
        std::istringstream fields(line);
        Entry entry;
        fields >> entry.photo >> entry.desk >> entry.flat;
        // A line such as "fakecam-frame-photo.jpg frame -" ends here: the dash becomes the empty
        // name that marks a photo without a whole page.
        if (entry.flat == "-")
            entry.flat.clear();
        // On a line without a page the stream is already at its end, so these reads fail and the
        // corners stay at zero.
        for (cv::Point2f& corner : entry.corners)
            fields >> corner.x >> corner.y;
        entries.push_back(entry);
    }
    return entries;
}

// Narrows the processors the process may already use instead of naming fixed ones, so it also
// works where only some are allowed. Threads started later inherit the mask, which is why main
// calls this before any finder runs. If the present mask can't be read, nothing is changed.
void UseTwoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t two;
    CPU_ZERO(&two);
    // Takes the lowest-numbered allowed processors: from {3, 5, 6} it keeps 3 and 5. With only one
    // allowed, the loop runs to CPU_SETSIZE and keeps that one.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < kCores; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof two, &two);
}

// Iou's helper: an empty polygon counts as 0 without being handed to OpenCV.
double Area(const std::vector<cv::Point2f>& polygon)
{
    return polygon.empty() ? 0 : cv::contourArea(polygon);
}

// The Jaccard index of two quadrilaterals, each taken as its convex hull.
double Iou(const Corners& a, const Corners& b)
{
    // Taking hulls first makes the result independent of which corner comes first and of the
    // winding, so a page found with its corners in another order scores the same. It also meets
    // the need of intersectConvexConvex for convex input.
    std::vector<cv::Point2f> hullA, hullB, common;
    cv::convexHull(std::vector<cv::Point2f>(a.begin(), a.end()), hullA);
    cv::convexHull(std::vector<cv::Point2f>(b.begin(), b.end()), hullB);
    const double shared = cv::intersectConvexConvex(hullA, hullB, common) > 0 ? Area(common) : 0;
    // The shared part lies in both areas, so it is taken off once. Two unit squares half a side
    // apart share 0.5 and join to 1.5, an IoU of 0.333. Two hulls without area give 0 instead of a
    // division by zero.
    const double joined = Area(hullA) + Area(hullB) - shared;
    return joined > 0 ? shared / joined : 0;
}

// Normalised cross-correlation of two grey pictures of one size.
double Ncc(const cv::Mat& a, const cv::Mat& b)
{
    // Doubles are needed because taking off the mean leaves negative values, which 8-bit pixels
    // would clip to 0.
    cv::Mat fa, fb;
    a.convertTo(fa, CV_64F);
    b.convertTo(fb, CV_64F);
    // With the mean gone and the norms divided out, an even change of brightness or contrast
    // between the pictures does not alter the result, which lies between -1 and 1.
    fa -= cv::mean(fa)[0];
    fb -= cv::mean(fb)[0];
    // A picture of one even grey has norm 0 after the mean is taken off; it scores 0 rather than
    // dividing by zero.
    const double norms = std::sqrt(fa.dot(fa) * fb.dot(fb));
    return norms > 0 ? fa.dot(fb) / norms : 0;
}

// Durations in milliseconds. With no samples, the three figures are 0.
struct Times {
    std::vector<double> ms;
    void Add(Clock::duration d) { ms.push_back(std::chrono::duration<double, std::milli>(d).count()); }
    double Median()
    {
        // Sorts the samples in place, which is why Median isn't const and the printing functions
        // take their scores by non-const reference. For an even count it gives the upper of the
        // two middle values: of 20 runs, the 11th smallest.
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Photos with a page and those without are counted apart, so a right "none" never lifts the mean
// IoU; only `pages` divides the sum.
struct Tally {
    double iouSum = 0;
    int pages = 0;
    int empties = 0;
    int emptiesAnsweredNone = 0;
    double MeanIou() const { return pages ? iouSum / pages : 0; }
};

// A finder with its results. `tallies` is keyed by the desk name from truth.txt and so prints in
// alphabetical order; `all` sums the same photos again. main fills this by position, so the order
// of the fields matters.
struct Finder {
    const char* name;
    std::optional<Corners> (*find)(const cv::Mat&);
    std::map<std::string, Tally> tallies;
    Tally all;
    Times times;
};

// Gives the program's finder the signature that Finder::find and ScoreUnseenPhoto expect. The row
// length in bytes is passed along with the size, as the rows of a cv::Mat may be padded.
std::optional<Corners> FindWithProgram(const cv::Mat& bgr)
{
    const std::optional<page::PageCorners> found =
        page::FindPage(bgr.data, bgr.cols, bgr.rows, int(bgr.step));
    if (!found)
        return std::nullopt;
    Corners corners;
    for (int i = 0; i < 4; ++i)
        corners[i] = cv::Point2f(float((*found)[i].x()), float((*found)[i].y()));
    return corners;
}

// Only the finder's call lies between the clock readings. The answer of the last run is the one
// returned and scored.
std::optional<Corners> Run(Finder& finder, const cv::Mat& photo)
{
    std::optional<Corners> found;
    for (int run = 0; run < kRunsPerPhoto; ++run) {
        const auto start = Clock::now();
        found = finder.find(photo);
        finder.times.Add(Clock::now() - start);
    }
    return found;
}

// Enters one answer twice, under its desk and under `all`; operator[] creates a desk's tally the
// first time its name turns up.
void Score(Finder& finder, const Entry& entry, const std::optional<Corners>& found)
{
    for (Tally* tally : {&finder.tallies[entry.desk], &finder.all}) {
        if (entry.flat.empty()) {
            ++tally->empties;
            tally->emptiesAnsweredNone += !found;
            // The loop passes here twice for each photo; asking for the `all` tally prints the
            // line once, and only for the program's finder.
            if (found && tally == &finder.all && finder.find == &FindWithProgram)
                std::printf("    %s: a page found where there is no whole one\n", entry.photo.c_str());
        } else {
            ++tally->pages;
            // A missed page adds 0 but is still counted: an IoU of 0.98 and a miss give a mean of
            // 0.49.
            tally->iouSum += found ? Iou(*found, entry.corners) : 0;
        }
    }
}

void PrintFinder(Finder& finder)
{
    std::printf("%s\n", finder.name);
    for (auto& [desk, tally] : finder.tallies) {
        std::printf("  %-10s pages %3d  mean IoU %.3f   without a page %d, answered none %d\n", desk.c_str(),
                    tally.pages, tally.MeanIou(), tally.empties, tally.emptiesAnsweredNone);
    }
    std::printf("  %-10s pages %3d  mean IoU %.3f   without a page %d, answered none %d\n", "all",
                finder.all.pages, finder.all.MeanIou(), finder.all.empties, finder.all.emptiesAnsweredNone);
    std::printf("  ms per 640x480 frame: min %.2f  median %.2f  max %.2f\n", finder.times.Min(),
                finder.times.Median(), finder.times.Max());
}

// The QImage built on the matrix's bytes doesn't own them; copy() gives the result pixels of its
// own, so it may outlive the matrix.
QImage ToImage(const cv::Mat& bgr)
{
    return QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888).copy();
}

// The straightened page against its flat original, both grey at the flat page's size.
double StraightenedNcc(const Entry& entry, const cv::Mat& photo, const std::string& folder)
{
    // Finds the page anew through the QImage entry point instead of using the answer Run got. No
    // page found, or a null result, returns 0, which main counts as a page that doesn't match.
    const QImage picture = ToImage(photo);
    const std::optional<page::PageCorners> corners = page::FindPageIn(picture);
    if (!corners)
        return 0;
    const QImage straightened =
        page::StraightenedPage(picture, *corners).convertToFormat(QImage::Format_Grayscale8);
    if (straightened.isNull())
        return 0;
    const cv::Mat flat = cv::imread(folder + "/" + entry.flat, cv::IMREAD_GRAYSCALE);
    // Wraps the QImage's pixels without copying, so `straightened` must outlive it. The stride has
    // to be given because QImage pads rows to four bytes: a grey row 426 pixels wide takes 428.
    const cv::Mat made(straightened.height(), straightened.width(), CV_8UC1,
                       const_cast<uchar*>(straightened.constBits()), size_t(straightened.bytesPerLine()));
    cv::Mat scaled;
    // Ncc needs two pictures of one size, so the flat page is scaled to the straightened one.
    cv::resize(flat, scaled, made.size(), 0, 0, cv::INTER_AREA);
    cv::Mat smoothedMade, smoothedFlat;
    // An empty size lets OpenCV derive the kernel from the sigma. Both pictures get the same blur,
    // so neither is left sharper by this step.
    cv::GaussianBlur(made, smoothedMade, cv::Size(), kNccSmoothing);
    cv::GaussianBlur(scaled, smoothedFlat, cv::Size(), kNccSmoothing);
    return Ncc(smoothedMade, smoothedFlat);
}

Times TimeStraightenCommand(const cv::Mat& photo)
{
    Times times;
    // Deleted with all it holds when the function returns.
    QTemporaryDir folder;
    const QString still = folder.filePath(QStringLiteral("still.jpg"));
    // Written before the clock starts, so encoding the still is not part of the measured time.
    cv::imwrite(still.toStdString(), photo, {cv::IMWRITE_JPEG_QUALITY, 92});
    for (int run = 0; run < kStraightenRuns; ++run) {
        const auto start = Clock::now();
        const page::StraightenOutcome outcome = page::StraightenPictureFile(still);
        times.Add(Clock::now() - start);
        if (outcome.result != page::EStraightenResult::Written)
            std::printf("  straightening the timed still failed\n");
        // Removed after the time is taken, so that the output of one run is not lying there for
        // the next.
        QFile::remove(outcome.path);
    }
    return times;
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// ---- Desks the finder was not made on (DeskPhotos.h) ----

// Two parts drawn from separate seed ranges: the finder may be tuned while looking at the
// first; the second is only ever summed up.
struct UnseenPart {
    const char* name;
    std::uint64_t firstSeed;
    bool listMisses;
};
// RunUnseenPart uses up 90 seeds a part: 9 for each of five looks, 25 for the cluttered one and 20
// without a page. Tuning thus covers 1 to 90 and held-out 900001 to 900090; the ranges must not
// meet if these counts grow.
constexpr UnseenPart kUnseenParts[] = {{"tuning", 1, true}, {"held-out", 900001, false}};
constexpr pagebench::DeskLook kLooks[] = {pagebench::DeskLook::Dark, pagebench::DeskLook::Wood,
                                          pagebench::DeskLook::Grey, pagebench::DeskLook::Uneven,
                                          pagebench::DeskLook::Busy, pagebench::DeskLook::Cluttered};
constexpr int kPagesPerLook = 8;
constexpr int kClutteredPages = 24;
constexpr int kPhotosWithoutPage = 20;
// Its width is also the limit in ScoreUnseenPhoto: a wider photo is timed and tallied as a large
// one.
const cv::Size kSmallFrame(640, 480);
const cv::Size kLargeFrame(3264, 2448);
constexpr double kUnseenIouGoal = 0.97;
constexpr double kUnseenClutteredGoal = 0.90;
constexpr int kMaxFalsePages = 1;
constexpr double kUnseenFrameGoalMs = 25;
// Below this a page is listed and dumped in the tuning part; the mean IoU doesn't depend on it.
constexpr double kMissedIou = 0.9;

// Large photos count in `looks` and `all` as well as in `large`; only their times are kept apart,
// in `big`.
struct UnseenScore {
    std::map<std::string, Tally> looks;
    Tally all;
    Tally large;
    int withoutPage = 0;
    int falsePages = 0;
    int printPages = 0;  // of those without a page, found by their print (拉直裁切's second try)
    Times small;
    Times big;
};

void DumpPhoto(const pagebench::DeskPhoto& photo, const std::optional<Corners>& found,
               const std::string& name)
{
    // Without this environment variable nothing is drawn or written.
    const char* folder = std::getenv("PAGE_BENCH_DUMP");
    if (!folder)
        return;
    // Copies of a cv::Mat share their pixels; without the clone the lines would be drawn into the
    // photo that the baseline is given next.
    cv::Mat marked = photo.photo.clone();
    // Grows with the picture so the lines stay visible: 1 pixel at a width of 640, 8 at 3264.
    const int thickness = std::max(1, marked.cols / 400);
    const auto draw = [&](const Corners& corners, cv::Scalar colour) {
        for (int i = 0; i < 4; ++i)
            cv::line(marked, corners[i], corners[(i + 1) % 4], colour, thickness, cv::LINE_AA);
    };
    // Colours are in BGR order: the true page is green, the found one red and drawn on top.
    if (photo.hasPage)
        draw(photo.corners, {0, 200, 0});
    if (found)
        draw(*found, {0, 0, 255});
    cv::imwrite(std::string(folder) + "/" + name + ".png", marked);
}

void ScoreUnseenPhoto(UnseenScore& score, const UnseenPart& part, const pagebench::DeskPhoto& photo,
                      const std::string& name, std::optional<Corners> (*find)(const cv::Mat&))
{
    const bool large = photo.photo.cols > kSmallFrame.width;
    Times& times = large ? score.big : score.small;
    std::optional<Corners> found;
    for (int run = 0; run < kRunsPerPhoto; ++run) {
        const auto start = Clock::now();
        found = find(photo.photo);
        times.Add(Clock::now() - start);
    }
    if (!photo.hasPage) {
        ++score.withoutPage;
        score.falsePages += bool(found);
        // Tried on each photo without a page, whatever the finder answered, and outside the timed
        // runs. The baseline has no such second try, so its count stays 0.
        if (find == &FindWithProgram) {
            const QImage bgr(photo.photo.data, photo.photo.cols, photo.photo.rows, int(photo.photo.step),
                             QImage::Format_BGR888);
            score.printPages += bool(page::FindTextPageIn(bgr));
        }
        if (found && part.listMisses)
            std::printf("    %s: a page found where there is none\n", name.c_str());
        // In the tuning part each photo without a page is dumped, even when rightly answered with
        // none; photos with a page are dumped only below kMissedIou.
        if (part.listMisses)
            DumpPhoto(photo, found, name);
        return;
    }
    const double iou = found ? Iou(*found, photo.corners) : 0;
    for (Tally* tally : {&score.looks[pagebench::DeskLookName(photo.look)], &score.all}) {
        ++tally->pages;
        tally->iouSum += iou;
    }
    if (large) {
        ++score.large.pages;
        score.large.iouSum += iou;
    }
    if (iou < kMissedIou && part.listMisses) {
        std::printf("    %s: IoU %.3f%s\n", name.c_str(), iou, found ? "" : " (none found)");
        DumpPhoto(photo, found, name);
    }
}

void PrintUnseen(const char* finder, UnseenScore& score)
{
    std::printf(" %s\n", finder);
    for (auto& [look, tally] : score.looks)
        std::printf("  %-10s pages %3d  mean IoU %.3f\n", look.c_str(), tally.pages, tally.MeanIou());
    std::printf("  %-10s pages %3d  mean IoU %.3f   (3264x2448: %d pages, mean IoU %.3f)\n", "all",
                score.all.pages, score.all.MeanIou(), score.large.pages, score.large.MeanIou());
    std::printf("  photos without a page: %d, a page found in %d", score.withoutPage, score.falsePages);
    if (score.printPages)
        std::printf(", by its print in %d", score.printPages);
    std::printf("\n");
    std::printf("  ms per 640x480 frame: min %.2f  median %.2f  max %.2f\n", score.small.Min(),
                score.small.Median(), score.small.Max());
    std::printf("  ms per 3264x2448 frame: min %.2f  median %.2f  max %.2f\n", score.big.Min(),
                score.big.Median(), score.big.Max());
}

void RunUnseenPart(const UnseenPart& part)
{
    UnseenScore score, baseline;
    std::printf("\n%s part of the unseen desks (seeds from %llu)\n", part.name,
                static_cast<unsigned long long>(part.firstSeed));
    // Both finders get the very same photo, one after the other. The baseline's copy of the part
    // has listMisses off, so its misses are neither listed nor dumped.
    const auto look = [&](const pagebench::DeskPhoto& photo, const std::string& name) {
        ScoreUnseenPhoto(score, part, photo, name, &FindWithProgram);
        ScoreUnseenPhoto(baseline, UnseenPart{part.name, part.firstSeed, false}, photo, name,
                         &pagebench::FindPageBaseline);
    };
    // One counter runs through all the loops, so each photo has a seed of its own. Changing a page
    // count moves the seeds of the photos after it, and results can no longer be compared one by
    // one with earlier ones.
    std::uint64_t seed = part.firstSeed;
    for (const pagebench::DeskLook desk : kLooks) {
        const int pages = desk == pagebench::DeskLook::Cluttered ? kClutteredPages : kPagesPerLook;
        const std::string kind = pagebench::DeskLookName(desk);
        for (int i = 0; i < pages; ++i, ++seed)
            look(pagebench::MakeDeskPhoto(seed, desk, kSmallFrame, true), kind + "-" + std::to_string(seed));
        // One large photo for each look, six in a part, using the seed after the look's small
        // ones.
        look(pagebench::MakeDeskPhoto(seed, desk, kLargeFrame, true),
             kind + "-large-" + std::to_string(seed));
        ++seed;
    }
    for (int i = 0; i < kPhotosWithoutPage; ++i, ++seed) {
        // Goes round the six looks: of 20 photos the first two looks get four each and the others
        // three.
        const pagebench::DeskLook desk = kLooks[i % std::size(kLooks)];
        look(pagebench::MakeDeskPhoto(seed, desk, kSmallFrame, false),
             std::string("empty-") + pagebench::DeskLookName(desk) + "-" + std::to_string(seed));
    }
    PrintUnseen("program's finder", score);
    PrintUnseen("baseline", baseline);
    // The key must be the name DeskLookName gives; any other would add an empty tally here, with a
    // mean of 0.
    const double cluttered = score.looks["cluttered"].MeanIou();
    // The large frame is held to the same time as the small one.
    std::printf(
        "  goals: mean IoU >= %.2f: %.3f %s; cluttered >= %.2f: %.3f %s; false pages <= %d of %d: %d %s;\n"
        "         640x480 <= %.0f ms (median): %.2f %s; 3264x2448 <= %.0f ms (median): %.2f %s\n"
        "         time against the baseline's, 640x480 %.2f, 3264x2448 %.2f (medians)\n",
        kUnseenIouGoal, score.all.MeanIou(), Verdict(score.all.MeanIou() >= kUnseenIouGoal),
        kUnseenClutteredGoal, cluttered, Verdict(cluttered >= kUnseenClutteredGoal), kMaxFalsePages,
        score.withoutPage, score.falsePages, Verdict(score.falsePages <= kMaxFalsePages), kUnseenFrameGoalMs,
        score.small.Median(), Verdict(score.small.Median() <= kUnseenFrameGoalMs), kUnseenFrameGoalMs,
        score.big.Median(), Verdict(score.big.Median() <= kUnseenFrameGoalMs),
        score.small.Median() / baseline.small.Median(), score.big.Median() / baseline.big.Median());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseTwoCores();
    // Only the desks it was not made on, when that is all that is asked for.
    if (argc > 1 && std::string(argv[1]) == "--unseen") {
        // This path never reads the set's folder, so it doesn't need truth.txt.
        for (const UnseenPart& part : kUnseenParts)
            RunUnseenPart(part);
        return 0;
    }
    const std::string folder = PAGE_SET_DIR;
    const std::vector<Entry> entries = ReadTruth(folder);
    if (entries.empty()) {
        std::fprintf(stderr, "no photos in %s\n", folder.c_str());
        return 1;
    }
    Finder program{"program's finder", &FindWithProgram, {}, {}, {}};
    Finder baseline{"baseline (one Canny 75/200 pass, largest 4-point contour)",
                    &pagebench::FindPageBaseline,
                    {},
                    {},
                    {}};
    int straightened = 0, matched = 0;
    // Starts at the highest value an NCC can have, so the first page replaces it unless it matches
    // perfectly.
    double worstNcc = 1;
    cv::Mat timedPhoto;
    for (const Entry& entry : entries) {
        const cv::Mat photo = cv::imread(folder + "/" + entry.photo, cv::IMREAD_COLOR);
        Score(program, entry, Run(program, photo));
        Score(baseline, entry, Run(baseline, photo));
        // Photos without a whole page have no flat picture to compare with, so they count only
        // towards the finders' scores.
        if (entry.flat.empty())
            continue;
        const double ncc = StraightenedNcc(entry, photo, folder);
        ++straightened;
        matched += ncc >= kNccGoal;
        worstNcc = std::min(worstNcc, ncc);
        // The first photo with a whole page becomes the timed still. The assignment shares the
        // pixels, which stay alive after `photo` goes out of scope.
        if (timedPhoto.empty())
            timedPhoto = photo;
    }
    std::printf("%zu photos of %s, on %d cores\n\n", entries.size(), folder.c_str(), kCores);
    PrintFinder(program);
    PrintFinder(baseline);

    Times command = TimeStraightenCommand(timedPhoto);
    std::printf(
        "\nstraightened pages matching their flat page (NCC >= %.2f): %d of %d (%.1f %%), lowest NCC %.3f\n",
        kNccGoal, matched, straightened, 100.0 * matched / straightened, worstNcc);
    std::printf("straightening a 640x480 still file, ms: min %.2f  median %.2f  max %.2f\n", command.Min(),
                command.Median(), command.Max());

    // "cluttered" has to be the desk name as it stands in truth.txt, since a name that isn't there
    // yields an empty tally.
    const double clutteredIou = program.tallies["cluttered"].MeanIou();
    std::printf(
        "\ngoals: mean IoU >= %.2f: %.3f %s; cluttered >= %.2f: %.3f %s; none without a page: %d of %d %s\n",
        kIouGoal, program.all.MeanIou(), Verdict(program.all.MeanIou() >= kIouGoal), kClutteredIouGoal,
        clutteredIou, Verdict(clutteredIou >= kClutteredIouGoal), program.all.emptiesAnsweredNone,
        program.all.empties, Verdict(program.all.emptiesAnsweredNone == program.all.empties));
    std::printf(
        "       frame <= %.0f ms (median): %.2f %s; NCC share >= %.0f %%: %s; straightening <= %.0f ms "
        "(median): %.2f %s\n",
        kFrameGoalMs, program.times.Median(), Verdict(program.times.Median() <= kFrameGoalMs),
        100 * kNccShareGoal, Verdict(matched >= kNccShareGoal * straightened), kStraightenGoalMs,
        command.Median(), Verdict(command.Median() <= kStraightenGoalMs));
    // The full run ends with the same two parts that --unseen runs alone, each with its own scores
    // and goals.
    for (const UnseenPart& part : kUnseenParts)
        RunUnseenPart(part);
    return 0;
}
