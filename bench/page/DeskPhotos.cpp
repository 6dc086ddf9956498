/*
 * Paints artificial photographs of a desk, with or without a sheet of paper on it, and returns
 * each with the true corners of that sheet. MakeDeskPhoto sets up a Canvas and paints from back to
 * front: the desk, loose things, the page's shadow, the page, things over its edges, and last the
 * light and the camera. Later layers cover earlier ones, so the order of the calls decides what
 * hides what. The random choices come from the one generator in the Canvas, so adding, removing or
 * moving a draw changes all that is drawn after it. Light and camera don't move anything, which
 * keeps the corners true.
 */
#include "DeskPhotos.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace pagebench {

namespace {

using Polygon = std::vector<cv::Point2f>;

// Share of the frame's area that the page takes, before its corners are moved for perspective.
constexpr double kMinPageShare = 0.15;
constexpr double kMaxPageShare = 0.6;
// Applies either way, so a page is turned by -30 to 30 degrees.
constexpr double kMaxTurnDegrees = 30;
// How far a corner may move along each axis, as a share of the sheet's shorter side: with a side
// of 300 px, up to 21 px either way.
constexpr double kPerspectiveShare = 0.07;
// Share of the frame's width that every corner of a whole page keeps from its edge.
constexpr double kFrameClearance = 0.025;
// The most of the page that a sheet lying over it may hide.
constexpr double kMaxHiddenShare = 0.12;

const char* const kSyllables[] = {"an", "ber", "co", "de", "el", "for", "ga",   "hin", "is",  "jo",
                                  "ka", "lum", "me", "no", "or", "pra", "qu",   "re",  "sto", "ti",
                                  "un", "ve",  "wa", "xi", "yo", "ze",  "tion", "ing", "st",  "ment"};
const int kFonts[] = {cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_DUPLEX, cv::FONT_HERSHEY_COMPLEX,
                      cv::FONT_HERSHEY_TRIPLEX, cv::FONT_HERSHEY_PLAIN};

// Everything is drawn in units of a 640 px wide frame, scaled to the frame's own width.
struct Canvas {
    // Three channels of 8 bits, in blue, green, red order; the colours in this code are written in
    // that order too.
    cv::Mat photo;
    // Photo pixels to one pixel of the 640 px frame: 2 for a photo 1280 px wide. Sizes in units
    // must be multiplied by it, or they shrink in larger photos.
    double unit = 1;
    cv::RNG rng;
};

// The parameters are doubles so that whole-number bounds still give fractions: Uniform(rng, 1, 5)
// can return 2.7, while rng.uniform(1, 5) picks the integer overload and returns 1, 2, 3 or 4.
double Uniform(cv::RNG& rng, double low, double high)
{
    return rng.uniform(low, high);
}

// True with probability `p`, and never at 0. The bounds must stay 0.0 and 1.0: with integers the
// call would pick the whole-number overload, which excludes its upper bound and so returns 0 each
// time.
bool Chance(cv::RNG& rng, double p)
{
    return rng.uniform(0.0, 1.0) < p;
}

cv::Scalar Grey(double level)
{
    return cv::Scalar::all(level);
}

// A strong colour of random hue, made as one HSV pixel because cvtColor works on images. OpenCV
// keeps an 8-bit hue as 0 to 179, hence the bound of 180; the lower bounds on saturation and value
// keep the colour from turning pale or black.
cv::Scalar Saturated(cv::RNG& rng)
{
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(rng.uniform(0, 180), rng.uniform(150, 255), rng.uniform(120, 250)));
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    const cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
    return cv::Scalar(c[0], c[1], c[2]);
}

// Moves each channel on its own by up to `tint` either way, so a grey of 100 with a tint of 10 may
// become (93, 108, 101). The result may fall outside 0 to 255; it is clamped when written into an
// 8-bit image.
cv::Scalar Tinted(cv::RNG& rng, double level, double tint)
{
    return cv::Scalar(level + Uniform(rng, -tint, tint), level + Uniform(rng, -tint, tint),
                      level + Uniform(rng, -tint, tint));
}

// Smooth random relief in [0, 1): noise on a coarse grid, enlarged.
cv::Mat Relief(cv::Size size, cv::Size cells, cv::RNG& rng)
{
    cv::Mat coarse(cells, CV_32F);
    rng.fill(coarse, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::Mat fine;
    // Few cells give broad patches and many give fine grain: 8 cells across a width of 640 px make
    // patches about 80 px wide.
    cv::resize(coarse, fine, size, 0, 0, cv::INTER_CUBIC);
    return fine;
}

// The corners come in order round the rectangle, so the outline is convex and can be filled,
// shadowed or handed to HiddenShare as it is. Positive degrees turn clockwise on the screen, as y
// runs downwards.
Polygon Box(cv::Point2f centre, cv::Size2f size, double degrees)
{
    cv::Point2f points[4];
    cv::RotatedRect(centre, size, float(degrees)).points(points);
    return Polygon(points, points + 4);
}

std::vector<cv::Point> Fixed(const Polygon& polygon)
{
    // Four bits of sub-pixel precision for the antialiased filling.
    std::vector<cv::Point> points;
    // An x of 10.3 becomes 165, which stands for 165 / 16 = 10.3125; rounding to whole pixels
    // would have given 10.
    for (const cv::Point2f& p : polygon)
        points.emplace_back(cvRound(p.x * 16), cvRound(p.y * 16));
    return points;
}

void Fill(cv::Mat& image, const Polygon& polygon, cv::Scalar colour)
{
    const std::vector<cv::Point> points = Fixed(polygon);
    // The last argument tells fillPoly how many fractional bits the points carry. It must match
    // the factor of 16 in Fixed: the two can only be changed together.
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{points}, colour, cv::LINE_AA, 4);
}

// Darkens the photo under `polygon` moved by `offset`, with a soft edge: an object's shadow.
void Shadow(Canvas& canvas, const Polygon& polygon, cv::Point2f offset, double softness, double strength)
{
    Polygon moved;
    for (const cv::Point2f& p : polygon)
        moved.push_back(p + offset);
    // A Gaussian has nearly died out three standard deviations from its source, so this margin
    // keeps the blurred edge from being cut off: a softness of 5 gives 17 px.
    const int margin = int(3 * softness) + 2;
    cv::Rect area = cv::boundingRect(moved);
    area = cv::Rect(area.x - margin, area.y - margin, area.width + 2 * margin, area.height + 2 * margin) &
           cv::Rect(0, 0, canvas.photo.cols, canvas.photo.rows);
    // An object near the border may throw its shadow wholly outside the photo, and then there is
    // nothing to darken.
    if (area.empty())
        return;
    cv::Mat mask = cv::Mat::zeros(area.size(), CV_32F);
    Polygon local;
    for (const cv::Point2f& p : moved)
        local.push_back(p - cv::Point2f(area.tl()));
    Fill(mask, local, cv::Scalar(1));
    // With an empty kernel size OpenCV works out the kernel from the deviation, which must then be
    // above zero. A softness this small would hardly show, so the edge stays hard.
    if (softness > 0.3)
        cv::GaussianBlur(mask, mask, cv::Size(), softness);
    cv::Mat region;
    canvas.photo(area).convertTo(region, CV_32FC3);
    // The gain is 1 away from the shadow and 1 - strength in its middle. With a strength of 0.4 a
    // level of 200 falls to 120.
    cv::Mat gain = 1 - strength * mask;
    cv::Mat gain3;
    cv::merge(std::vector<cv::Mat>{gain, gain, gain}, gain3);
    region = region.mul(gain3);
    // The view already has the size and type asked for, so convertTo writes into the photo's own
    // pixels and allocates nothing.
    region.convertTo(canvas.photo(area), CV_8UC3);
}

// Has to come before the object itself is filled, since it darkens the ground under the object as
// well as beside it. The offset is positive on both axes, so shadows fall to the right and down,
// as they also do where Shadow is called directly.
void DropShadow(Canvas& canvas, const Polygon& polygon, double strength)
{
    const double u = canvas.unit;
    Shadow(canvas, polygon,
           cv::Point2f(float(Uniform(canvas.rng, 1, 5) * u), float(Uniform(canvas.rng, 1, 5) * u)),
           Uniform(canvas.rng, 1.5, 5) * u, strength);
}

std::string Word(cv::RNG& rng)
{
    std::string word;
    // The upper bound is excluded, so a word has one to three syllables.
    for (int i = rng.uniform(1, 4); i > 0; --i)
        word += kSyllables[rng.uniform(0, int(std::size(kSyllables)))];
    return word;
}

void Lines(cv::Mat& sheet, cv::Rect area, double lineHeight, cv::RNG& rng, cv::Scalar ink)
{
    const int font = kFonts[rng.uniform(0, int(std::size(kFonts)))];
    // The plain font is drawn much smaller than the others at the same scale, so it gets twice the
    // scale: for a line height of 14 it is 1.0 against 0.5.
    const double scale = lineHeight / (font == cv::FONT_HERSHEY_PLAIN ? 14.0 : 28.0);
    const int thickness = std::max(1, int(lineHeight / 14));
    // `y` is the baseline of the text, so the first line starts one line height below the top of
    // the area and doesn't stick out above it.
    for (double y = area.y + lineHeight; y < area.br().y; y += lineHeight * Uniform(rng, 1.3, 1.7)) {
        std::string text;
        const int words = rng.uniform(4, 14);
        for (int w = 0; w < words; ++w)
            text += Word(rng) + ' ';
        // Drawing into the view cuts long lines off at the right edge of the area, which keeps
        // text inside its margin or newspaper column. The position must therefore be relative to
        // the area.
        cv::putText(sheet(area), text, cv::Point(0, int(y - area.y)), font, scale, ink, thickness,
                    cv::LINE_AA);
    }
}

void Picture(cv::Mat& sheet, cv::Rect area, cv::RNG& rng)
{
    cv::Mat part = sheet(area);
    // Assigning a Scalar fills the pixels that the view looks at, so this paints the background
    // onto the sheet itself. The shapes that follow are cut off at the edges of the same view.
    part = Chance(rng, 0.4) ? Tinted(rng, Uniform(rng, 20, 90), 20) : Tinted(rng, Uniform(rng, 90, 200), 50);
    const double size = std::min(area.width, area.height);
    for (int i = rng.uniform(3, 9); i > 0; --i) {
        const cv::Point centre(rng.uniform(0, area.width), rng.uniform(0, area.height));
        if (Chance(rng, 0.5))
            cv::circle(part, centre, int(Uniform(rng, 0.05, 0.4) * size), Saturated(rng), cv::FILLED,
                       cv::LINE_AA);
        else
            Fill(part,
                 Box(centre,
                     cv::Size2f(float(Uniform(rng, 0.1, 0.6) * size), float(Uniform(rng, 0.1, 0.6) * size)),
                     Uniform(rng, 0, 90)),
                 Tinted(rng, Uniform(rng, 30, 220), 60));
    }
}

// Rules a grid over the area and sometimes colours its top row. The colour goes on after the
// rules, so it covers the column lines inside that row.
void Table(cv::Mat& sheet, cv::Rect area, double lineHeight, cv::RNG& rng, cv::Scalar ink)
{
    const int rows = std::max(2, int(area.height / (1.6 * lineHeight)));
    const int columns = rng.uniform(2, 6);
    const int thickness = std::max(1, int(lineHeight / 18));
    for (int r = 0; r <= rows; ++r) {
        // Multiplying before dividing spreads the rounding and puts the last line exactly on the
        // bottom edge: three rows in 100 px lie at 0, 33, 66 and 100.
        const int y = area.y + r * area.height / rows;
        cv::line(sheet, {area.x, y}, {area.br().x, y}, ink, thickness, cv::LINE_AA);
    }
    for (int c = 0; c <= columns; ++c) {
        const int x = area.x + c * area.width / columns;
        cv::line(sheet, {x, area.y}, {x, area.br().y}, ink, thickness, cv::LINE_AA);
    }
    if (Chance(rng, 0.5))
        sheet(cv::Rect(area.x, area.y, area.width, area.height / rows)) = Tinted(rng, 170, 40);
}

// A sheet of paper, printed or blank, `width` px wide.
cv::Mat Sheet(cv::RNG& rng, int width, bool printed, cv::Scalar paper)
{
    // `width` is the shorter side, whichever way the sheet lies: 560 with a ratio of 1.414 gives
    // 560 × 791 upright and 791 × 560 in landscape.
    const double ratio = Chance(rng, 0.6) ? 1.414 : 1.294;
    const bool landscape = Chance(rng, 0.2);
    const int height = int(width * ratio);
    cv::Mat sheet(landscape ? cv::Size(height, width) : cv::Size(width, height), CV_8UC3, paper);
    if (!printed)
        return sheet;
    const cv::Scalar ink = Tinted(rng, Uniform(rng, 10, 70), 10);
    const int margin = int(sheet.cols * Uniform(rng, 0.06, 0.13));
    const double lineHeight = sheet.cols * Uniform(rng, 0.014, 0.03);
    if (Chance(rng, 0.25))  // a coloured band across the top
        sheet(cv::Rect(margin, margin, sheet.cols - 2 * margin, int(sheet.rows * Uniform(rng, 0.04, 0.1)))) =
            Saturated(rng);
    int y = margin + int(sheet.rows * 0.08);
    // Fills the sheet with blocks from top to bottom. A block needs more than two line heights of
    // room, so its height is above zero, `y` grows on each turn and the loop ends.
    while (y < sheet.rows - margin - 2 * lineHeight) {
        const int left = sheet.rows - margin - y;
        // The last block is cut at the bottom margin. Without that its rectangle could leave the
        // sheet, and OpenCV throws when a view is taken outside an image.
        const int height = std::min(left, int(sheet.rows * Uniform(rng, 0.08, 0.3)));
        const cv::Rect area(margin, y, sheet.cols - 2 * margin, height);
        // Six blocks in ten are text, two are pictures and two are tables.
        const double kind = Uniform(rng, 0, 1);
        if (kind < 0.6)
            Lines(sheet, area, lineHeight, rng, ink);
        else if (kind < 0.8)
            Picture(sheet, area, rng);
        else
            Table(sheet, area, lineHeight, rng, ink);
        y += height + int(lineHeight * Uniform(rng, 1, 3));
    }
    return sheet;
}

// Red keeps the full level, while green may lose up to 6 and blue up to 14, so the paper runs from
// neutral white to slightly yellow.
cv::Scalar PaperColour(cv::RNG& rng)
{
    const double level = Uniform(rng, 218, 250);
    return cv::Scalar(level - Uniform(rng, 0, 14), level - Uniform(rng, 0, 6), level);
}

// `picture` laid flat onto `corners` of the photo, its edges antialiased.
void Lay(Canvas& canvas, const cv::Mat& picture, const std::array<cv::Point2f, 4>& corners)
{
    // The picture's corners from top left, clockwise. `corners` must follow the same order, or the
    // picture comes out mirrored, turned or twisted.
    const cv::Point2f flat[4] = {{0, 0},
                                 {float(picture.cols), 0},
                                 {float(picture.cols), float(picture.rows)},
                                 {0, float(picture.rows)}};
    const cv::Mat transform = cv::getPerspectiveTransform(flat, corners.data());
    cv::Rect area = cv::boundingRect(Polygon(corners.begin(), corners.end()));
    // Two spare pixels on each side leave room for the soft edge; clipping to the frame keeps the
    // view valid when a sheet sticks out of the photo.
    area = cv::Rect(area.x - 2, area.y - 2, area.width + 4, area.height + 4) &
           cv::Rect(0, 0, canvas.photo.cols, canvas.photo.rows);
    if (area.empty())
        return;
    // Moves the origin from the frame to the corner of `area`, so that only this part has to be
    // warped. It stands on the left of the product because it applies after the perspective.
    const cv::Mat shift = (cv::Mat_<double>(3, 3) << 1, 0, -area.x, 0, 1, -area.y, 0, 0, 1);
    const cv::Mat local = shift * transform;
    cv::Mat warped, cover;
    cv::warpPerspective(picture, warped, local, area.size(), cv::INTER_AREA);
    // Warping a sheet of ones gives each pixel's share of picture: 1 inside, 0 outside, where the
    // warp fills with zero, and fractions along the edges. The loop below mixes photo and picture
    // by that share.
    cv::warpPerspective(cv::Mat(picture.size(), CV_32F, cv::Scalar(1)), cover, local, area.size(),
                        cv::INTER_LINEAR);
    cv::Mat out = canvas.photo(area);
    for (int y = 0; y < out.rows; ++y) {
        auto* o = out.ptr<cv::Vec3b>(y);
        const auto* in = warped.ptr<cv::Vec3b>(y);
        const float* share = cover.ptr<float>(y);
        for (int x = 0; x < out.cols; ++x) {
            for (int c = 0; c < 3; ++c)
                o[x][c] = cv::saturate_cast<uchar>(o[x][c] * (1 - share[x]) + in[x][c] * share[x]);
        }
    }
}

std::array<cv::Point2f, 4> Corners(const Polygon& polygon)
{
    return {polygon[0], polygon[1], polygon[2], polygon[3]};
}

// Where a sheet of `size` lies: turned, foreshortened, `share` of the frame.
std::array<cv::Point2f, 4> Place(cv::Size size, cv::Point2f centre, double share, double degrees,
                                 cv::Size frame, cv::RNG& rng)
{
    // Makes the area of the sheet `share` of the frame's. A share of 0.3 of 640 × 480 is 92160 px;
    // a sheet of 560 × 791 gets a scale of about 0.456 and lies at about 255 × 361.
    const double scale = std::sqrt(share * frame.area() / size.area());
    const double turn = degrees * CV_PI / 180;
    const double w = size.width * scale / 2, h = size.height * scale / 2;
    // `w` and `h` are half sides, so twice the smaller one is the sheet's shorter side. Each
    // corner moves on its own, which makes opposite sides no longer parallel; the movement is
    // small enough for the outline to stay convex.
    const double jitter = kPerspectiveShare * 2 * std::min(w, h);
    // Clockwise on the screen from the sheet's own top left. Lay and OnSide both depend on this
    // order, and turning the sheet doesn't change it.
    const cv::Point2d unturned[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    std::array<cv::Point2f, 4> corners;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d p = unturned[i];
        corners[i] =
            centre +
            cv::Point2f(float(p.x * std::cos(turn) - p.y * std::sin(turn) + Uniform(rng, -jitter, jitter)),
                        float(p.x * std::sin(turn) + p.y * std::cos(turn) + Uniform(rng, -jitter, jitter)));
    }
    return corners;
}

bool Inside(const std::array<cv::Point2f, 4>& corners, cv::Size frame)
{
    // The margin comes from the width for all four edges: 16 px in a frame 640 px wide, at the top
    // and bottom too.
    const float margin = float(kFrameClearance * frame.width);
    return std::all_of(corners.begin(), corners.end(), [&](cv::Point2f p) {
        return p.x >= margin && p.y >= margin && p.x <= frame.width - margin && p.y <= frame.height - margin;
    });
}

// ---- Desks ----

void DarkDesk(Canvas& canvas)
{
    // One relief serves all three channels, so the desk varies in brightness and hardly in hue. At
    // a level of 40 it adds up to about 12.
    const double level = Uniform(canvas.rng, 12, 55);
    const cv::Mat relief = Relief(canvas.photo.size(), {8, 6}, canvas.rng);
    const cv::Scalar tint = Tinted(canvas.rng, level, 8);
    std::vector<cv::Mat> channels;
    for (int c = 0; c < 3; ++c)
        channels.push_back(relief * (0.3 * level) + tint[c]);
    cv::Mat desk;
    cv::merge(channels, desk);
    desk.convertTo(canvas.photo, CV_8UC3);
}

void WoodDesk(Canvas& canvas)
{
    const cv::Size size = canvas.photo.size();
    // Streaks along the planks: noise stretched along their length; planks of random width.
    const bool across = Chance(canvas.rng, 0.5);
    // Three cells along the planks and many across them stretch the noise into long streaks. For
    // upright planks the relief is made with its sides swapped and then transposed, so the streaks
    // still follow the planks.
    cv::Mat streaks = Relief(across ? cv::Size(size.height, size.width) : size,
                             {3, std::max(20, size.height / int(3 * canvas.unit))}, canvas.rng);
    if (across)
        cv::transpose(streaks, streaks);
    // Blue is lowest and red highest in range, which gives browns.
    const cv::Vec3d base(Uniform(canvas.rng, 30, 110), Uniform(canvas.rng, 70, 150),
                         Uniform(canvas.rng, 110, 210));
    const double plank = Uniform(canvas.rng, 60, 160) * canvas.unit;
    for (int y = 0; y < size.height; ++y) {
        auto* row = canvas.photo.ptr<cv::Vec3b>(y);
        const float* s = streaks.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const double along = across ? x : y;
            // The first 1.5 units of each plank are its seam, darkened to 55 percent.
            const bool seam = std::fmod(along, plank) < 1.5 * canvas.unit;
            // The sine turns the plank's number into a steady shade between 0.84 and 1. With
            // planks 100 px wide, position 250 is in plank 2: sin(4.2) is about -0.87, so its
            // factor is about 0.85.
            const double shade =
                (0.7 + 0.4 * s[x]) * (seam ? 0.55 : 1.0) * (0.92 + 0.08 * std::sin(int(along / plank) * 2.1));
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(base[0] * shade),
                               cv::saturate_cast<uchar>(base[1] * shade),
                               cv::saturate_cast<uchar>(base[2] * shade));
        }
    }
}

// An even colour with a level between `low` and `high`, then broad patches of about 7 percent
// darker or lighter: a level of 200 runs from about 186 to 214.
void PlainDesk(Canvas& canvas, double low, double high)
{
    canvas.photo = Tinted(canvas.rng, Uniform(canvas.rng, low, high), 10);
    cv::Mat relief = Relief(canvas.photo.size(), {5, 4}, canvas.rng);
    cv::Mat gain = 0.93 + 0.14 * relief;
    cv::Mat lit;
    canvas.photo.convertTo(lit, CV_32FC3);
    cv::Mat gain3;
    cv::merge(std::vector<cv::Mat>{gain, gain, gain}, gain3);
    lit = lit.mul(gain3);
    lit.convertTo(canvas.photo, CV_8UC3);
}

// A printed tablecloth, a newspaper or a map under the page: edges everywhere.
void BusyDesk(Canvas& canvas)
{
    const double u = canvas.unit;
    const cv::Size size = canvas.photo.size();
    const double kind = Uniform(canvas.rng, 0, 1);
    if (kind < 0.35) {  // newspaper
        canvas.photo = Tinted(canvas.rng, Uniform(canvas.rng, 150, 200), 8);
        const int columns = canvas.rng.uniform(3, 7);
        for (int c = 0; c < columns; ++c) {
            // Four units stay free on each side of a column, so neighbouring columns are 8 units
            // apart.
            const cv::Rect column(c * size.width / columns + int(4 * u), 0, size.width / columns - int(8 * u),
                                  size.height);
            Lines(canvas.photo, column, Uniform(canvas.rng, 7, 12) * u, canvas.rng,
                  Grey(Uniform(canvas.rng, 20, 70)));
        }
    } else if (kind < 0.7) {  // patterned cloth
        canvas.photo = Saturated(canvas.rng) * 0.6;
        const double step = Uniform(canvas.rng, 12, 40) * u;
        const cv::Scalar a = Saturated(canvas.rng), b = Tinted(canvas.rng, Uniform(canvas.rng, 60, 240), 40);
        for (double y = 0; y < size.height; y += step) {
            for (double x = 0; x < size.width; x += step) {
                // Each point of the grid gets either a dot or a dash. A dash is 0.8 of the step
                // long, which leaves a gap before the next point.
                if (Chance(canvas.rng, 0.5))
                    cv::circle(canvas.photo, cv::Point(int(x), int(y)),
                               int(step * Uniform(canvas.rng, 0.15, 0.4)), Chance(canvas.rng, 0.5) ? a : b,
                               cv::FILLED, cv::LINE_AA);
                else
                    cv::line(canvas.photo, cv::Point(int(x), int(y)), cv::Point(int(x + step * 0.8), int(y)),
                             b, std::max(1, int(2 * u)), cv::LINE_AA);
            }
        }
    } else {  // a desk strewn with small things
        PlainDesk(canvas, 60, 170);
        for (int i = canvas.rng.uniform(60, 140); i > 0; --i) {
            const cv::Point2f at(float(Uniform(canvas.rng, 0, size.width)),
                                 float(Uniform(canvas.rng, 0, size.height)));
            Fill(canvas.photo,
                 Box(at,
                     cv::Size2f(float(Uniform(canvas.rng, 4, 30) * u), float(Uniform(canvas.rng, 2, 12) * u)),
                     Uniform(canvas.rng, 0, 180)),
                 Chance(canvas.rng, 0.5) ? Saturated(canvas.rng)
                                         : Tinted(canvas.rng, Uniform(canvas.rng, 0, 255), 30));
        }
    }
}

// ---- Things on the desk ----

void Pen(Canvas& canvas, cv::Point2f from, cv::Point2f to)
{
    const double u = canvas.unit;
    const int width = std::max(2, int(Uniform(canvas.rng, 5, 11) * u));
    // The second chance counts only when the first fails: 30 percent of pens are dark, 21 percent
    // light and 49 percent coloured.
    const cv::Scalar colour = Chance(canvas.rng, 0.3)   ? Grey(Uniform(canvas.rng, 10, 40))
                              : Chance(canvas.rng, 0.3) ? Grey(Uniform(canvas.rng, 150, 220))
                                                        : Saturated(canvas.rng);
    // A unit vector along the pen. The divisor is at least 1, so equal end points give a zero
    // vector instead of a division by zero.
    const cv::Point2f along = (to - from) / std::max(1.0f, float(cv::norm(to - from)));
    const cv::Point2f across(-along.y, along.x);
    Shadow(canvas,
           {from + across * float(width / 2.0), to + across * float(width / 2.0),
            to - across * float(width / 2.0), from - across * float(width / 2.0)},
           cv::Point2f(float(4 * u), float(5 * u)), 3 * u, Uniform(canvas.rng, 0.25, 0.5));
    cv::line(canvas.photo, from, to, colour, width, cv::LINE_AA);
    // A thin lighter stripe a fifth of the width off the axis, which makes the barrel look round.
    cv::line(canvas.photo, from - across * float(width / 5.0), to - across * float(width / 5.0),
             colour * 0.5 + cv::Scalar::all(120), std::max(1, width / 4), cv::LINE_AA);
    cv::circle(canvas.photo, to, width / 2 + 1, Grey(Uniform(canvas.rng, 20, 200)), cv::FILLED, cv::LINE_AA);
}

void Ruler(Canvas& canvas, cv::Point2f centre, double degrees)
{
    const double u = canvas.unit;
    const cv::Size2f size(float(Uniform(canvas.rng, 220, 480) * u), float(Uniform(canvas.rng, 18, 34) * u));
    const Polygon outline = Box(centre, size, degrees);
    DropShadow(canvas, outline, Uniform(canvas.rng, 0.2, 0.4));
    if (Chance(canvas.rng, 0.5)) {  // clear plastic: the page shows through
        cv::Mat mask = cv::Mat::zeros(canvas.photo.size(), CV_8U);
        Fill(mask, outline, cv::Scalar(255));
        const double opacity = Uniform(canvas.rng, 0.25, 0.5);
        cv::Mat blended;
        // Mixes the whole photo with one tint, then copies back only what lies under the mask. The
        // print and edges below the ruler stay visible, only weaker.
        cv::addWeighted(canvas.photo, 1 - opacity,
                        cv::Mat(canvas.photo.size(), CV_8UC3, Tinted(canvas.rng, 200, 40)), opacity, 0,
                        blended);
        blended.copyTo(canvas.photo, mask);
    } else {
        Fill(canvas.photo, outline,
             Chance(canvas.rng, 0.5) ? Tinted(canvas.rng, 170, 20) : cv::Scalar(60, 130, 190));
    }
    const cv::Point2f along(float(std::cos(degrees * CV_PI / 180)), float(std::sin(degrees * CV_PI / 180)));
    const cv::Point2f across(-along.y, along.x);
    // The middle of one long side. The ticks start here and run inwards, as adding `across` leads
    // back to the centre.
    const cv::Point2f edge = centre - across * (size.height / 2);
    for (float t = -size.width / 2 + 4; t < size.width / 2 - 4; t += float(4 * u)) {
        const float tick = float((int(t / (4 * u)) % 5 == 0 ? 8 : 4) * u);
        cv::line(canvas.photo, edge + along * t, edge + along * t + across * tick, Grey(30), 1, cv::LINE_AA);
    }
}

// `scale` enlarges the card and its print together. The logo and the word stay level however the
// card is turned, since putText can't rotate.
void Card(Canvas& canvas, cv::Point2f centre, double degrees, double scale = 1)
{
    const double u = canvas.unit * scale;
    const cv::Size2f size(float(Uniform(canvas.rng, 80, 110) * u), float(Uniform(canvas.rng, 50, 68) * u));
    const Polygon outline = Box(centre, size, degrees);
    DropShadow(canvas, outline, Uniform(canvas.rng, 0.2, 0.45));
    Fill(canvas.photo, outline, Saturated(canvas.rng));
    // A logo and a few lines of print.
    cv::circle(canvas.photo, centre - cv::Point2f(size.width / 4, size.height / 6), int(size.height / 6),
               Chance(canvas.rng, 0.5) ? Grey(245) : Saturated(canvas.rng), cv::FILLED, cv::LINE_AA);
    cv::putText(canvas.photo, Word(canvas.rng), cv::Point(centre + cv::Point2f(0, size.height / 5)),
                cv::FONT_HERSHEY_SIMPLEX, 0.4 * u, Grey(Chance(canvas.rng, 0.5) ? 240 : 20),
                std::max(1, int(u)), cv::LINE_AA);
}

void StickyNote(Canvas& canvas, cv::Point2f centre, double degrees)
{
    const double u = canvas.unit;
    const float side = float(Uniform(canvas.rng, 45, 75) * u);
    const Polygon outline = Box(centre, {side, side}, degrees);
    DropShadow(canvas, outline, Uniform(canvas.rng, 0.1, 0.3));
    const cv::Scalar colours[] = {
        {90, 240, 250}, {180, 130, 250}, {130, 240, 150}, {240, 200, 120}, {60, 170, 250}};
    // The bound must follow the number of colours above.
    Fill(canvas.photo, outline, colours[canvas.rng.uniform(0, 5)]);
    cv::putText(canvas.photo, Word(canvas.rng), cv::Point(centre - cv::Point2f(side / 3, 0)),
                cv::FONT_HERSHEY_SIMPLEX, 0.45 * u, cv::Scalar(120, 40, 20), std::max(1, int(1.5 * u)),
                cv::LINE_AA);
}

void Book(Canvas& canvas, cv::Point2f centre, double degrees)
{
    const double u = canvas.unit;
    const cv::Size2f size(float(Uniform(canvas.rng, 120, 260) * u), float(Uniform(canvas.rng, 150, 300) * u));
    const Polygon outline = Box(centre, size, degrees);
    DropShadow(canvas, outline, Uniform(canvas.rng, 0.3, 0.5));
    Fill(canvas.photo, outline,
         Chance(canvas.rng, 0.5) ? Saturated(canvas.rng)
                                 : Tinted(canvas.rng, Uniform(canvas.rng, 20, 120), 30));
    // An inner panel with 60 percent of each side, so 36 percent of the cover's area.
    Fill(canvas.photo, Box(centre, size * 0.6f, degrees),
         Tinted(canvas.rng, Uniform(canvas.rng, 60, 230), 60));
}

void Phone(Canvas& canvas, cv::Point2f centre, double degrees)
{
    const double u = canvas.unit;
    const cv::Size2f size(float(70 * u), float(140 * u));
    const Polygon outline = Box(centre, size, degrees);
    DropShadow(canvas, outline, 0.4);
    Fill(canvas.photo, outline, Grey(Uniform(canvas.rng, 15, 40)));
    Fill(canvas.photo, Box(centre, size * 0.85f, degrees),
         Tinted(canvas.rng, Uniform(canvas.rng, 30, 90), 20));
}

void Mug(Canvas& canvas, cv::Point2f centre)
{
    const double u = canvas.unit;
    const int radius = int(Uniform(canvas.rng, 28, 45) * u);
    // The shadow starts as a square standing on its corner, and the wide blur rounds it off.
    Shadow(canvas, Box(centre, cv::Size2f(float(2 * radius), float(2 * radius)), 45),
           cv::Point2f(float(8 * u), float(8 * u)), 8 * u, 0.4);
    cv::circle(canvas.photo, centre, radius, Chance(canvas.rng, 0.5) ? Saturated(canvas.rng) : Grey(235),
               cv::FILLED, cv::LINE_AA);
    cv::circle(canvas.photo, centre, int(radius * 0.8), cv::Scalar(30, 50, 80), cv::FILLED, cv::LINE_AA);
}

// The point may lie right at the border, so a thing centred on it can be partly outside the photo.
cv::Point2f Anywhere(Canvas& canvas)
{
    return cv::Point2f(float(Uniform(canvas.rng, 0, canvas.photo.cols)),
                       float(Uniform(canvas.rng, 0, canvas.photo.rows)));
}

// Things lying on the desk, none over the page, none page-like.
void DeskThings(Canvas& canvas, int count)
{
    // Runs before the page is laid, so whatever falls where the page goes is covered by it. The
    // draw gives 0 to 6 and the ruler takes the last, so each kind comes up one time in seven.
    for (int i = 0; i < count; ++i) {
        const cv::Point2f at = Anywhere(canvas);
        const double turn = Uniform(canvas.rng, 0, 180);
        switch (canvas.rng.uniform(0, 7)) {
            case 0:
                Book(canvas, at, turn);
                break;
            case 1:
                Phone(canvas, at, turn);
                break;
            case 2:
                Mug(canvas, at);
                break;
            case 3:
                StickyNote(canvas, at, turn);
                break;
            case 4:
                Pen(canvas, at,
                    at + cv::Point2f(float(Uniform(canvas.rng, -160, 160) * canvas.unit),
                                     float(Uniform(canvas.rng, -160, 160) * canvas.unit)));
                break;
            case 5:
                Card(canvas, at, turn, Uniform(canvas.rng, 1, 1.8));
                break;
            default:
                Ruler(canvas, at, turn);
                break;
        }
    }
}

// A point on side `side` of the page, `t` of the way along it, and the side's outward normal.
cv::Point2f OnSide(const std::array<cv::Point2f, 4>& page, int side, double t, cv::Point2f& outward)
{
    // Side 3 runs from corner 3 back to corner 0, hence the remainder.
    const cv::Point2f a = page[side], b = page[(side + 1) % 4];
    const cv::Point2f along = (b - a) / float(cv::norm(b - a));
    // On a level top side `along` is (1, 0), which gives (0, -1), up and away from the page.
    outward = cv::Point2f(along.y, -along.x);  // corners run clockwise on the screen
    return a + (b - a) * float(t);
}

double SideAngle(const std::array<cv::Point2f, 4>& page, int side)
{
    const cv::Point2f d = page[(side + 1) % 4] - page[side];
    return std::atan2(d.y, d.x) * 180 / CV_PI;
}

void PenAcrossEdge(Canvas& canvas, const std::array<cv::Point2f, 4>& page)
{
    cv::Point2f outward;
    const int side = canvas.rng.uniform(0, 4);
    const cv::Point2f at = OnSide(page, side, Uniform(canvas.rng, 0.15, 0.85), outward);
    // At least 25 degrees from the side's direction, so the pen crosses the edge and doesn't lie
    // along it.
    const double angle = SideAngle(page, side) + Uniform(canvas.rng, 25, 155);
    const cv::Point2f direction(float(std::cos(angle * CV_PI / 180)), float(std::sin(angle * CV_PI / 180)));
    const float length = float(Uniform(canvas.rng, 90, 220) * canvas.unit);
    // The part of the pen before the crossing point. A length of 200 with 0.3 puts 60 px on one
    // side of the edge and 140 on the other, so at least a quarter lies on either side.
    const float in = float(Uniform(canvas.rng, 0.25, 0.75));
    Pen(canvas, at - direction * (length * in), at + direction * (length * (1 - in)));
}

void RulerAcrossEdge(Canvas& canvas, const std::array<cv::Point2f, 4>& page)
{
    cv::Point2f outward;
    const int side = canvas.rng.uniform(0, 4);
    const cv::Point2f at = OnSide(page, side, Uniform(canvas.rng, 0.2, 0.8), outward);
    // The centre is at most 40 units from the edge. The shortest ruler reaches 110 units from its
    // centre, at 30 degrees 55 units across the side, so it still crosses the side's line.
    Ruler(canvas, at + outward * float(Uniform(canvas.rng, -40, 40) * canvas.unit),
          SideAngle(page, side) + Uniform(canvas.rng, 30, 150));
}

void CardAtEdge(Canvas& canvas, const std::array<cv::Point2f, 4>& page, bool note)
{
    cv::Point2f outward;
    const int side = canvas.rng.uniform(0, 4);
    const cv::Point2f at = OnSide(page, side, Uniform(canvas.rng, 0.15, 0.85), outward);
    // Beside the page, against its edge, or partly over it.
    const cv::Point2f centre = at + outward * float(Uniform(canvas.rng, -15, 45) * canvas.unit);
    // Half of them lie within 8 degrees of the side, which puts a second straight edge nearly
    // parallel to the page's own.
    const double turn = SideAngle(page, side) +
                        (Chance(canvas.rng, 0.5) ? Uniform(canvas.rng, -8, 8) : Uniform(canvas.rng, 0, 90));
    if (note)
        StickyNote(canvas, centre, turn);
    else
        Card(canvas, centre, turn);
}

// The share of the page's area that `over` overlaps, 0 when they don't touch. Both outlines must
// be convex for intersectConvexConvex, which those from Place and Box are.
double HiddenShare(const std::array<cv::Point2f, 4>& page, const Polygon& over)
{
    Polygon common;
    const float shared = cv::intersectConvexConvex(Polygon(page.begin(), page.end()), over, common);
    return shared / cv::contourArea(Polygon(page.begin(), page.end()));
}

// Another sheet, under the page (sticking out beside it) or over one of its corners.
void OtherSheet(Canvas& canvas, const std::array<cv::Point2f, 4>& page, bool over)
{
    const double pageArea = cv::contourArea(Polygon(page.begin(), page.end()));
    const cv::Point2f centre = (page[0] + page[1] + page[2] + page[3]) * 0.25f;
    // Draws a new sheet and place on each try until the overlap fits. After 40 failures it leaves
    // the photo as it was, so a caller can't count on a sheet being there.
    for (int attempt = 0; attempt < 40; ++attempt) {
        const cv::Mat sheet =
            Sheet(canvas.rng, 400, Chance(canvas.rng, 0.6),
                  Chance(canvas.rng, 0.25) ? Saturated(canvas.rng) * 0.35 + cv::Scalar::all(160)
                                           : PaperColour(canvas.rng));
        // Place wants a share of the frame, so the page's area is divided by the photo's pixels
        // first; the other sheet gets 0.6 to 1.1 times the page's area.
        const double share = pageArea / canvas.photo.total() * Uniform(canvas.rng, 0.6, 1.1);
        const int corner = canvas.rng.uniform(0, 4);
        const cv::Point2f away = page[corner] - centre;
        // `away` leads from the page's centre to a corner. A sheet on top is centred beyond that
        // corner, so it only reaches in over it; one below is centred inside the page, a little
        // shifted.
        const cv::Point2f at = over ? page[corner] + away * float(Uniform(canvas.rng, 0.5, 0.9))
                                    : centre + away * float(Uniform(canvas.rng, 0.3, 0.8)) +
                                          cv::Point2f(float(Uniform(canvas.rng, -40, 40) * canvas.unit),
                                                      float(Uniform(canvas.rng, -40, 40) * canvas.unit));
        const std::array<cv::Point2f, 4> place =
            Place(sheet.size(), at, share, Uniform(canvas.rng, -60, 60), canvas.photo.size(), canvas.rng);
        const Polygon outline(place.begin(), place.end());
        const double hidden = HiddenShare(page, outline);
        // A sheet on top must hide between 1 and 12 percent of the page. One below is refused when
        // more than 95 percent of the page would lie on it.
        if (over ? hidden > kMaxHiddenShare || hidden < 0.01 : hidden > 0.95)
            continue;
        DropShadow(canvas, outline, Uniform(canvas.rng, 0.1, 0.3));
        Lay(canvas, sheet, place);
        return;
    }
}

// ---- Light and camera ----

void Light(Canvas& canvas, double falloff, bool shade, const std::array<cv::Point2f, 4>* page)
{
    const cv::Size size = canvas.photo.size();
    // The lamp may stand up to 40 percent of the frame's size outside it, so the light can fall
    // off across the whole photo or from a spot within it.
    const cv::Point2d lamp(Uniform(canvas.rng, -0.4, 1.4) * size.width,
                           Uniform(canvas.rng, -0.4, 1.4) * size.height);
    const double reach = std::hypot(size.width, size.height);
    const double vignette = Uniform(canvas.rng, 0, 0.25);
    cv::Mat gain(size, CV_32F);
    for (int y = 0; y < size.height; ++y) {
        float* row = gain.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const double r = std::hypot(x - size.width / 2.0, y - size.height / 2.0) / (reach / 2);
            // With a falloff of 0.5, a point half a diagonal from the lamp gets 1.05 - 0.25 = 0.8.
            // The lamp is at most 1.4 diagonals away, so even a falloff of 0.65 leaves 0.14 and
            // the gain stays above zero. The second factor darkens towards the corners, where `r`
            // is 1.
            row[x] =
                float((1.05 - falloff * std::hypot(x - lamp.x, y - lamp.y) / reach) * (1 - vignette * r * r));
        }
    }
    if (shade) {
        // Something between the lamp and the desk: a soft-edged shadow across the page.
        const cv::Point2f through =
            page ? ((*page)[0] + (*page)[1] + (*page)[2] + (*page)[3]) * 0.25f : Anywhere(canvas);
        const double angle = Uniform(canvas.rng, 0, 2 * CV_PI);
        const cv::Point2f normal(float(std::cos(angle)), float(std::sin(angle)));
        const cv::Point2f along(-normal.y, normal.x);
        const cv::Point2f edge = through + normal * float(Uniform(canvas.rng, -60, 60) * canvas.unit);
        // Twice the diagonal makes the polygon cover everything on one side of the edge, whatever
        // its angle, so none of its other sides shows in the photo.
        const float far = float(2 * reach);
        cv::Mat mask = cv::Mat::zeros(size, CV_32F);
        Fill(mask,
             {edge - along * far, edge + along * far, edge + along * far + normal * far,
              edge - along * far + normal * far},
             cv::Scalar(1));
        cv::GaussianBlur(mask, mask, cv::Size(), Uniform(canvas.rng, 3, 30) * canvas.unit);
        // The shadow takes a quarter to a half of the light and multiplies the lamp's gain, so
        // both effects add up.
        gain = gain.mul(1 - Uniform(canvas.rng, 0.25, 0.5) * mask);
    }
    cv::Mat gain3, lit;
    cv::merge(std::vector<cv::Mat>{gain, gain, gain}, gain3);
    canvas.photo.convertTo(lit, CV_32FC3);
    lit = lit.mul(gain3);
    lit.convertTo(canvas.photo, CV_8UC3);
}

void Camera(Canvas& canvas)
{
    // The blur grows with the square root of the unit: a frame four times as wide gets twice the
    // deviation. It comes before the noise, which would otherwise be smoothed away.
    cv::GaussianBlur(canvas.photo, canvas.photo, cv::Size(),
                     Uniform(canvas.rng, 0.5, 1.4) * std::sqrt(canvas.unit));
    // Signed 16 bits hold the negative half of the noise and sums beyond 255; clamping happens
    // once, on the way back to 8 bits.
    cv::Mat noise(canvas.photo.size(), CV_16SC3);
    canvas.rng.fill(noise, cv::RNG::NORMAL, 0, Uniform(canvas.rng, 2, 8));
    cv::Mat photo16;
    canvas.photo.convertTo(photo16, CV_16SC3);
    photo16 += noise;
    photo16.convertTo(canvas.photo, CV_8UC3);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", canvas.photo, jpeg, {cv::IMWRITE_JPEG_QUALITY, canvas.rng.uniform(75, 93)});
    // Decoding gives a new image of the same size with the marks of JPEG compression in it, so the
    // corners still fit.
    canvas.photo = cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

void Desk(Canvas& canvas, DeskLook look)
{
    switch (look) {
        case DeskLook::Dark:
            DarkDesk(canvas);
            break;
        case DeskLook::Wood:
            WoodDesk(canvas);
            break;
        case DeskLook::Grey:
            PlainDesk(canvas, 160, 205);
            break;
        case DeskLook::Uneven:
            PlainDesk(canvas, 70, 190);
            break;
        case DeskLook::Busy:
            BusyDesk(canvas);
            break;
        case DeskLook::Cluttered:
            // Wood comes up in 35 percent of cases, a dark desk in 40 percent of the rest, which
            // is 26, and a plain one in the remaining 39.
            if (Chance(canvas.rng, 0.35))
                WoodDesk(canvas);
            else if (Chance(canvas.rng, 0.4))
                DarkDesk(canvas);
            else
                PlainDesk(canvas, 60, 190);
            break;
    }
}

std::array<cv::Point2f, 4> PagePlace(Canvas& canvas, cv::Size sheet)
{
    const cv::Size frame = canvas.photo.size();
    // Tries until all corners keep their clearance, so large pages are refused more often than
    // small ones. There is no limit on the tries: the frame's shape must leave room for a page of
    // the smallest share. In 640 × 480 that is about 180 × 255 px, which fits.
    for (;;) {
        const cv::Point2f centre(float(Uniform(canvas.rng, 0.3, 0.7) * frame.width),
                                 float(Uniform(canvas.rng, 0.3, 0.7) * frame.height));
        const std::array<cv::Point2f, 4> corners =
            Place(sheet, centre, Uniform(canvas.rng, kMinPageShare, kMaxPageShare),
                  Uniform(canvas.rng, -kMaxTurnDegrees, kMaxTurnDegrees), frame, canvas.rng);
        if (Inside(corners, frame))
            return corners;
    }
}

}  // namespace

const char* DeskLookName(DeskLook look)
{
    switch (look) {
        case DeskLook::Dark:
            return "dark";
        case DeskLook::Wood:
            return "wood";
        case DeskLook::Grey:
            return "grey";
        case DeskLook::Uneven:
            return "uneven";
        case DeskLook::Busy:
            return "busy";
        case DeskLook::Cluttered:
            return "cluttered";
    }
    // Reached only by a value that has no case above; a new look needs its name added there.
    return "";
}

DeskPhoto MakeDeskPhoto(std::uint64_t seed, DeskLook look, cv::Size frame, bool withPage)
{
    // The multiplication spreads neighbouring seeds far apart: 0 starts the generator at 17 and 1
    // at 2654435778.
    Canvas canvas{cv::Mat(frame, CV_8UC3), frame.width / 640.0, cv::RNG(seed * 2654435761u + 17)};
    Desk(canvas, look);
    const bool cluttered = look == DeskLook::Cluttered;
    // Upper bounds are excluded: 3 to 7 things on a cluttered desk, otherwise none or one with a
    // page and up to three without.
    DeskThings(canvas, cluttered ? canvas.rng.uniform(3, 8) : canvas.rng.uniform(0, withPage ? 2 : 4));
    DeskPhoto result;
    result.look = look;
    result.hasPage = withPage;
    // Chosen here but used only by Light at the end. Moving the draw would change the page and
    // everything after it for the same seed.
    bool shade =
        look == DeskLook::Uneven ? Chance(canvas.rng, 0.5) : Chance(canvas.rng, cluttered ? 0.3 : 0.1);
    if (withPage) {
        // Drawn larger than it will lie in an ordinary frame, so that Lay shrinks it and the print
        // stays sharp. The limit of 3000 px takes effect in frames wider than about 3428 px.
        const cv::Mat sheet =
            Sheet(canvas.rng, int(std::min(3000.0, 560 * canvas.unit)), true, PaperColour(canvas.rng));
        // From here on the corners are fixed. They are those of the whole sheet, so a corner that
        // something covers later is still reported where it really is.
        result.corners = PagePlace(canvas, sheet.size());
        // A sheet that goes under the page has to be painted before the page and its shadow.
        if (cluttered && Chance(canvas.rng, 0.4))
            OtherSheet(canvas, result.corners, false);
        // Paper lies nearly flat: its shadow is a thin, faint line.
        Shadow(canvas, Polygon(result.corners.begin(), result.corners.end()),
               cv::Point2f(float(1.5 * canvas.unit), float(1.5 * canvas.unit)), 1.5 * canvas.unit,
               Uniform(canvas.rng, 0.05, 0.3));
        Lay(canvas, sheet, result.corners);
        if (cluttered) {
            // One to three things on top, painted after the page so that they cut into its
            // outline.
            const int over = canvas.rng.uniform(1, 4);
            for (int i = 0; i < over; ++i) {
                switch (canvas.rng.uniform(0, 5)) {
                    case 0:
                        PenAcrossEdge(canvas, result.corners);
                        break;
                    case 1:
                        RulerAcrossEdge(canvas, result.corners);
                        break;
                    case 2:
                        CardAtEdge(canvas, result.corners, false);
                        break;
                    case 3:
                        CardAtEdge(canvas, result.corners, true);
                        break;
                    default:
                        OtherSheet(canvas, result.corners, true);
                        break;
                }
            }
        }
    }
    // Comes after all objects, so desk, page and things share the same light. With a page the
    // shadow's edge passes near its middle; without one it may pass anywhere.
    Light(canvas, look == DeskLook::Uneven ? Uniform(canvas.rng, 0.4, 0.65) : Uniform(canvas.rng, 0.05, 0.3),
          shade, withPage ? &result.corners : nullptr);
    Camera(canvas);
    result.photo = canvas.photo;
    return result;
}

}  // namespace pagebench
