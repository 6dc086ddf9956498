#include "PrintBlocks.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pagedetector {

namespace {

// Columns of one page stand a character or two apart; a book's pages, with their inner
// margins and the gutter, further, though a curled page's inner margin is foreshortened.
// A page filling the frame is looked for among blocks split only by wider gaps, so that
// a page of two columns is not taken for its wider column.
constexpr double kGutterInCharacters = 1.8;
constexpr double kPageGapInCharacters = 4.0;
// Columns of a table or of a page set in columns stand at most this far apart; a book's
// facing page beyond the gutter's shadow is never joined to the page.
constexpr double kWidestColumnGapInCharacters = 8.0;
// The margins kept around a page's print, when the paper goes that far.
constexpr double kMarginInCharacters = 4.0;
// A margin's line is as light as at least this share of the paper beside the print.
constexpr double kShadeOfMargin = 0.88;
constexpr double kLeastMarginInCharacters = 1.0;
constexpr double kPaperLevelQuantile = 0.9;
// A line of the picture is paper when this share of it is.
constexpr double kPaperShareOfLine = 0.5;
// A page filling the frame leaves paper in at least this share of it.
constexpr double kFillingPaperShare = 0.35;
constexpr int kFewestLinesOfPage = 4;
constexpr int kFewestLinesOfBlock = 2;
// A page filling the frame is at least this share of its width: a narrow block alone is
// a column of a table or of a page turned on its side, whose lines run down the frame.
constexpr double kNarrowestPrintPage = 0.3;
// Two blocks are a book's pages when each holds lines, they stand at nearly the same
// height, neither is much the narrower, and together they are wider than high.
constexpr double kSpreadHeightRatio = 0.6;
constexpr double kSpreadWidthRatio = 0.45;
constexpr double kSpreadOverlap = 0.6;
constexpr double kSpreadAspect = 0.9;
constexpr double kSpreadShareOfInk = 0.5;
// The spine is where the gutter's shadow is darkest, when it is this much darker than
// the paper either side of it; else the middle of the gap between the pages' print.
constexpr double kGutterShadowLevels = 8.0;

struct BlockLines {
    PrintBlock block;
    int lines = 0;
};

std::vector<BlockLines> Blocks(const TextLayout& layout, double gapInCharacters)
{
    std::vector<int> covered(std::size_t(layout.size.width) + 1, 0);
    for (const TextLine& line : layout.lines)
        for (int x = line.box.x; x < line.box.x + line.box.width; ++x)
            covered[std::size_t(x)] = 1;
    std::vector<std::pair<int, int>> ranges;  // [first, last] columns of print
    const int gutter = int(std::lround(gapInCharacters * layout.charHeight));
    int start = -1, lastCovered = -1;
    for (int x = 0; x <= layout.size.width; ++x) {
        if (!covered[std::size_t(x)])
            continue;
        if (start < 0)
            start = x;
        else if (x - lastCovered > gutter) {
            ranges.emplace_back(start, lastCovered);
            start = x;
        }
        lastCovered = x;
    }
    if (start >= 0)
        ranges.emplace_back(start, lastCovered);
    std::vector<BlockLines> blocks(ranges.size());
    for (const TextLine& line : layout.lines) {
        const int middle = line.box.x + line.box.width / 2;
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            if (middle < ranges[r].first || middle > ranges[r].second)
                continue;
            BlockLines& b = blocks[r];
            b.block.box = b.lines ? (b.block.box | line.box) : line.box;
            b.block.ink += double(line.box.area());
            ++b.lines;
        }
    }
    // A lone line is a caption, a page number or the grain of the desk beside the page.
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [](const BlockLines& b) { return b.lines < kFewestLinesOfBlock; }),
                 blocks.end());
    return blocks;
}

// The paper's grey among the print of a strip: the grey its brightest tenth reaches.
double PaperLevel(const cv::Mat& strip)
{
    if (strip.empty())
        return 0.0;
    std::vector<unsigned char> greys;
    greys.reserve(strip.total());
    for (int y = 0; y < strip.rows; ++y)
        greys.insert(greys.end(), strip.ptr<unsigned char>(y), strip.ptr<unsigned char>(y) + strip.cols);
    const auto at = greys.begin() + long(kPaperLevelQuantile * double(greys.size() - 1));
    std::nth_element(greys.begin(), at, greys.end());
    return *at;
}

double PaperShare(const cv::Mat& paper, const cv::Rect& strip)
{
    const cv::Rect inside = strip & cv::Rect(0, 0, paper.cols, paper.rows);
    if (inside.empty())
        return 0.0;
    return double(cv::countNonZero(paper(inside))) / double(inside.area());
}

// The spine between two pages' print: the darkest column of the gutter's shadow, or the
// middle of the gap.
// The darkest column of a gutter's shadow between two blocks of print, when there is one.
std::optional<int> GutterShadowBetween(const cv::Rect& left, const cv::Rect& right, const cv::Mat& grey)
{
    const int from = left.x + left.width;
    const int to = right.x;
    if (to - from < 2)
        return std::nullopt;
    const int top = std::min(left.y, right.y);
    const int bottom = std::max(left.y + left.height, right.y + right.height);
    cv::Mat columns;
    cv::reduce(grey(cv::Range(top, bottom), cv::Range(from, to)), columns, 0, cv::REDUCE_AVG, CV_64F);
    cv::Mat smooth;
    cv::blur(columns, smooth, cv::Size(5, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    double darkest = 0, brightest = 0;
    cv::Point at;
    cv::minMaxLoc(smooth, &darkest, &brightest, &at, nullptr);
    const double ends = 0.5 * (smooth.at<double>(0) + smooth.at<double>(smooth.cols - 1));
    if (ends - darkest >= kGutterShadowLevels)
        return from + at.x;
    return std::nullopt;
}

// The spine between two pages' print: the darkest column of the gutter's shadow, or the
// middle of the gap.
int SpineBetween(const cv::Rect& left, const cv::Rect& right, const cv::Mat& grey)
{
    return GutterShadowBetween(left, right, grey).value_or((left.br().x + right.x) / 2);
}

// Blocks of one page: neighbours closer than a book's pages stand, with no gutter's shadow
// between them (the columns of a table, of a page set in two), taken together.
std::vector<BlockLines> JoinedColumns(std::vector<BlockLines> blocks, const TextLayout& layout)
{
    const double widest = kWidestColumnGapInCharacters * layout.charHeight;
    for (std::size_t i = 0; i + 1 < blocks.size();) {
        const cv::Rect& l = blocks[i].block.box;
        const cv::Rect& r = blocks[i + 1].block.box;
        if (r.x - l.br().x > widest || GutterShadowBetween(l, r, layout.grey)) {
            ++i;
            continue;
        }
        blocks[i].block.box |= r;
        blocks[i].block.ink += blocks[i + 1].block.ink;
        blocks[i].lines += blocks[i + 1].lines;
        blocks.erase(blocks.begin() + long(i) + 1);
    }
    return blocks;
}

}  // namespace

std::vector<PrintBlock> PrintBlocksOf(const TextLayout& layout)
{
    std::vector<PrintBlock> blocks;
    for (const BlockLines& b : Blocks(layout, kGutterInCharacters))
        blocks.push_back(b.block);
    return blocks;
}

cv::Rect PageAround(const PrintBlock& block, const TextLayout& layout, const cv::Mat& paper,
                    const cv::Rect& limits)
{
    const int margin = int(std::lround(kMarginInCharacters * layout.charHeight));
    const int reach = std::max(1, int(std::lround(layout.charHeight)));
    const cv::Rect& b = block.box;
    const cv::Rect frame(0, 0, paper.cols, paper.rows);
    // The margin goes on as far as it is paper in the light of the print beside it: not
    // into the gutter's shadow, which would be read as print, nor onto the desk.
    const auto clean = [&](const cv::Rect& strip, const cv::Rect& inside) {
        return PaperShare(paper, strip) >= kPaperShareOfLine &&
               cv::mean(layout.grey(strip & frame))[0] >=
                   kShadeOfMargin * PaperLevel(layout.grey(inside & frame));
    };
    // A little margin is kept all the same: print cut off at the picture's edge is read worse.
    const int least = std::max(1, int(std::lround(kLeastMarginInCharacters * layout.charHeight)));
    int left = std::max(limits.x, b.x - least), right = std::min(limits.x + limits.width, b.br().x + least);
    int top = std::max(limits.y, b.y - least), bottom = std::min(limits.y + limits.height, b.br().y + least);
    const cv::Rect leftEdge(b.x, b.y, reach, b.height), rightEdge(b.br().x - reach, b.y, reach, b.height);
    const cv::Rect topEdge(b.x, b.y, b.width, reach), bottomEdge(b.x, b.br().y - reach, b.width, reach);
    while (left > std::max(limits.x, b.x - margin) && clean(cv::Rect(left - 1, b.y, 1, b.height), leftEdge))
        --left;
    while (right < std::min(limits.x + limits.width, b.br().x + margin) &&
           clean(cv::Rect(right, b.y, 1, b.height), rightEdge))
        ++right;
    while (top > std::max(limits.y, b.y - margin) && clean(cv::Rect(b.x, top - 1, b.width, 1), topEdge))
        --top;
    while (bottom < std::min(limits.y + limits.height, b.br().y + margin) &&
           clean(cv::Rect(b.x, bottom, b.width, 1), bottomEdge))
        ++bottom;
    return cv::Rect(left, top, right - left, bottom - top) & limits;
}

std::optional<Spread> FindSpreadIn(const TextLayout& layout)
{
    const std::vector<BlockLines> blocks = Blocks(layout, kGutterInCharacters);
    double allInk = 0;
    for (const BlockLines& b : blocks)
        allInk += b.block.ink;
    std::optional<std::size_t> best;
    double bestInk = 0;
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        const cv::Rect& l = blocks[i].block.box;
        const cv::Rect& r = blocks[i + 1].block.box;
        const double higher = std::max(l.height, r.height);
        const int overlap = std::min(l.y + l.height, r.y + r.height) - std::max(l.y, r.y);
        const int top = std::min(l.y, r.y);
        const int bottom = std::max(l.y + l.height, r.y + r.height);
        const bool pages =
            blocks[i].lines >= kFewestLinesOfPage && blocks[i + 1].lines >= kFewestLinesOfPage &&
            std::min(l.height, r.height) >= kSpreadHeightRatio * higher &&
            std::min(l.width, r.width) >= kSpreadWidthRatio * std::max(l.width, r.width) &&
            overlap >= kSpreadOverlap * higher && r.x + r.width - l.x >= kSpreadAspect * (bottom - top);
        const double ink = blocks[i].block.ink + blocks[i + 1].block.ink;
        if (pages && ink >= kSpreadShareOfInk * allInk && ink > bestInk) {
            best = i;
            bestInk = ink;
        }
    }
    if (!best)
        return std::nullopt;
    const PrintBlock& left = blocks[*best].block;
    const PrintBlock& right = blocks[*best + 1].block;
    const int spine = SpineBetween(left.box, right.box, layout.grey);
    const cv::Mat& paper = layout.paper;
    const int h = layout.size.height;
    Spread spread;
    spread.left = PageAround(left, layout, paper, cv::Rect(0, 0, spine, h));
    spread.right = PageAround(right, layout, paper, cv::Rect(spine, 0, layout.size.width - spine, h));
    return spread;
}

std::optional<cv::Rect> FindPrintPageIn(const TextLayout& layout)
{
    const std::vector<BlockLines> blocks = JoinedColumns(Blocks(layout, kPageGapInCharacters), layout);
    const cv::Mat& paper = layout.paper;
    if (blocks.empty() || PaperShare(paper, cv::Rect(0, 0, paper.cols, paper.rows)) < kFillingPaperShare)
        return std::nullopt;
    std::size_t most = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].block.ink > blocks[most].block.ink)
            most = i;
    if (blocks[most].lines < kFewestLinesOfPage ||
        blocks[most].block.box.width < kNarrowestPrintPage * layout.size.width)
        return std::nullopt;
    // Halfway to the print of a neighbouring page, at most.
    const cv::Rect& box = blocks[most].block.box;
    const int from = most > 0 ? (blocks[most - 1].block.box.br().x + box.x) / 2 : 0;
    const int to =
        most + 1 < blocks.size() ? (box.br().x + blocks[most + 1].block.box.x) / 2 : layout.size.width;
    return PageAround(blocks[most].block, layout, paper, cv::Rect(from, 0, to - from, layout.size.height));
}

}  // namespace pagedetector
