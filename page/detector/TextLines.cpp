#include "TextLines.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace pagedetector {

namespace {

// Print is darker than the paper around it, by a share of the paper's light and by a few
// grey levels at least. The paper around a point is the grey closed over a square wider
// than a stroke: it follows a gutter's shadow and a lamp's fall-off, which are smooth, so
// neither reads as print.
constexpr double kInkShareOfPaper = 0.16;
constexpr double kLeastInkContrast = 10.0;
constexpr double kClosingOfSide = 1.0 / 90;
// Paper is at least this share of the picture's bright level (the grey its brightest
// 2 % reach): a page in the gutter's shade or a lamp's fall-off is still paper; the desk
// beside it, which the local threshold would read as print along the paper's edge, is not.
constexpr double kPaperOfBright = 0.35;
constexpr double kBrightQuantile = 0.98;
// Characters between these heights (in working pixels) tell the size of the print.
constexpr int kSmallestCharacter = 4;
constexpr double kLargestCharacterOfSide = 1.0 / 12;
// Marks taller than this many characters (pictures, a table's upright rules, a photo's
// dark border) are no print of a line.
constexpr double kTallestMarkInCharacters = 3.0;
// Gaps narrower than this many characters join a line's characters and words.
constexpr double kJoinInCharacters = 1.4;
// A line is at least this many characters long and, on average, at most this thick.
constexpr double kShortestLineInCharacters = 6.0;
constexpr double kThickestLineInCharacters = 2.2;
// A line of print has a mark (a letter, a word, a character) at least every so many
// characters along it.
constexpr double kMarkSpacingInCharacters = 5.0;
// A line's middle is sampled every half character.
constexpr double kSampleStepInCharacters = 0.5;

double BrightLevel(const cv::Mat& grey)
{
    int histogram[256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const unsigned char* row = grey.ptr<unsigned char>(y);
        for (int x = 0; x < grey.cols; ++x)
            ++histogram[row[x]];
    }
    const double wanted = (1.0 - kBrightQuantile) * double(grey.total());
    double seen = 0;
    for (int level = 255; level > 0; --level) {
        seen += histogram[level];
        if (seen >= wanted)
            return level;
    }
    return 0;
}

cv::Mat InkOf(const cv::Mat& grey, int closing)
{
    cv::Mat paper;
    cv::morphologyEx(grey, paper, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(closing, closing)));
    cv::Mat ink(grey.size(), CV_8U);
    for (int y = 0; y < grey.rows; ++y) {
        const unsigned char* g = grey.ptr<unsigned char>(y);
        const unsigned char* p = paper.ptr<unsigned char>(y);
        unsigned char* out = ink.ptr<unsigned char>(y);
        for (int x = 0; x < grey.cols; ++x) {
            const double contrast = double(p[x]) - g[x];
            out[x] = contrast >= kLeastInkContrast && contrast >= kInkShareOfPaper * p[x] ? 255 : 0;
        }
    }
    return ink;
}

int OddAtLeast3(double value)
{
    const int whole = std::max(3, int(std::lround(value)));
    return whole % 2 ? whole : whole + 1;
}

double MedianCharacterHeight(const cv::Mat& stats, int count, int longSide)
{
    std::vector<int> heights;
    const int tallest = int(longSide * kLargestCharacterOfSide);
    for (int i = 1; i < count; ++i) {
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (h >= kSmallestCharacter && h <= tallest && stats.at<int>(i, cv::CC_STAT_AREA) >= 6)
            heights.push_back(h);
    }
    if (heights.size() < 20)
        return 0.0;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// The print without the marks that are too tall to be a character.
void RemoveTallMarks(cv::Mat& ink, const cv::Mat& labels, const cv::Mat& stats, int count, double tallest)
{
    std::vector<unsigned char> drop(std::size_t(count), 0);
    for (int i = 1; i < count; ++i)
        drop[std::size_t(i)] =
            stats.at<int>(i, cv::CC_STAT_HEIGHT) > tallest || stats.at<int>(i, cv::CC_STAT_AREA) < 3;
    for (int y = 0; y < ink.rows; ++y) {
        unsigned char* row = ink.ptr<unsigned char>(y);
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < ink.cols; ++x)
            if (drop[std::size_t(label[x])])
                row[x] = 0;
    }
}

std::vector<TextLine> LinesOf(const cv::Mat& ink, double charHeight)
{
    cv::Mat joined;
    const cv::Mat join = cv::getStructuringElement(
        cv::MORPH_RECT, cv::Size(std::max(3, int(std::lround(kJoinInCharacters * charHeight))), 1));
    cv::morphologyEx(ink, joined, cv::MORPH_CLOSE, join);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(joined, labels, stats, centroids, 8, CV_32S);
    std::map<int, std::size_t> kept;  // label -> line
    std::vector<TextLine> lines;
    for (int i = 1; i < count; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const double thickness = double(stats.at<int>(i, cv::CC_STAT_AREA)) / std::max(1, w);
        if (w < kShortestLineInCharacters * charHeight || thickness > kThickestLineInCharacters * charHeight)
            continue;
        kept[i] = lines.size();
        TextLine line;
        line.box = cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), w,
                            stats.at<int>(i, cv::CC_STAT_HEIGHT));
        lines.push_back(line);
    }
    const int step = std::max(1, int(std::lround(kSampleStepInCharacters * charHeight)));
    const int bins = joined.cols / step + 1;
    std::vector<std::vector<cv::Vec2i>> extents(lines.size(),
                                                std::vector<cv::Vec2i>(std::size_t(bins), cv::Vec2i(-1, -1)));
    std::vector<std::vector<unsigned char>> inked(lines.size());
    for (std::size_t l = 0; l < lines.size(); ++l)
        inked[l].assign(std::size_t(lines[l].box.width), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const unsigned char* marks = ink.ptr<unsigned char>(y);
        for (int x = 0; x < labels.cols; ++x) {
            if (!label[x])
                continue;
            const auto found = kept.find(label[x]);
            if (found == kept.end())
                continue;
            if (marks[x])
                inked[found->second][std::size_t(x - lines[found->second].box.x)] = 1;
            cv::Vec2i& extent = extents[found->second][std::size_t(x / step)];
            if (extent[0] < 0)
                extent[0] = y;
            extent[1] = y;
        }
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        for (int b = 0; b < bins; ++b) {
            const cv::Vec2i extent = extents[l][std::size_t(b)];
            // A column that only grazes the line (a comma, a dot above a letter) says
            // little about where its middle is.
            if (extent[0] >= 0 && extent[1] - extent[0] + 1 >= 0.5 * charHeight)
                lines[l].middle.emplace_back(float((b + 0.5) * step), float(0.5 * (extent[0] + extent[1])));
        }
    }
    // Print is letters and words side by side; the grain of a wooden desk, a rule or a
    // shadow's edge runs on unbroken.
    std::vector<TextLine> print;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        int marks = 0;
        for (std::size_t x = 0; x < inked[l].size(); ++x)
            marks += inked[l][x] && (x == 0 || !inked[l][x - 1]);
        if (lines[l].middle.size() >= 6 &&
            marks >= lines[l].box.width / (kMarkSpacingInCharacters * charHeight))
            print.push_back(std::move(lines[l]));
    }
    return print;
}

}  // namespace

cv::Mat PaperOf(const cv::Mat& small)
{
    cv::Mat paper;
    cv::threshold(small, paper, kPaperOfBright * BrightLevel(small), 255, cv::THRESH_BINARY);
    // The print on the paper is paper too.
    const cv::Mat close = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9));
    cv::morphologyEx(paper, paper, cv::MORPH_CLOSE, close);
    return paper;
}

cv::Mat GreyOf(const cv::Mat& picture)
{
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

TextLayout FindTextLines(const cv::Mat& grey, int workingSide)
{
    TextLayout layout;
    const int longSide = std::max(grey.cols, grey.rows);
    layout.scale = longSide > workingSide ? double(workingSide) / longSide : 1.0;
    cv::Mat small;
    if (layout.scale < 1.0)
        cv::resize(grey, small, cv::Size(), layout.scale, layout.scale, cv::INTER_AREA);
    else
        small = grey;
    layout.size = small.size();
    layout.grey = small;
    const int side = std::max(small.cols, small.rows);
    layout.ink = InkOf(small, OddAtLeast3(side * kClosingOfSide));
    layout.paper = PaperOf(small);
    cv::bitwise_and(layout.ink, layout.paper, layout.ink);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(layout.ink, labels, stats, centroids, 8, CV_32S);
    layout.charHeight = MedianCharacterHeight(stats, count, side);
    if (layout.charHeight <= 0)
        return layout;
    RemoveTallMarks(layout.ink, labels, stats, count, kTallestMarkInCharacters * layout.charHeight);
    layout.lines = LinesOf(layout.ink, layout.charHeight);
    for (const TextLine& line : layout.lines)
        layout.block = layout.block.empty() ? line.box : (layout.block | line.box);
    return layout;
}

}  // namespace pagedetector
