/*
 * Draws the benchmark's photos: a desk, a printed page laid on it in perspective, lamp light over
 * both, then the camera's blur and noise. MakeScene runs these steps in a fixed order, and all of
 * them draw from one random generator seeded from its arguments, so the same arguments give the
 * same scene. The corners chosen for the page are the ground truth, and the flat page gets the
 * same light as the photo so that a straightened page can be compared with it. Since every step
 * moves the generator on, adding or reordering a random draw changes everything drawn after it.
 */
#include "PageScenes.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pagebench {

namespace {

constexpr int kPageLongSide = 560;
constexpr double kMaxTurnDegrees = 25;
// Each corner of the page strays from the turned rectangle by up to this share of the
// page's width, as a camera that does not look straight down makes it.
constexpr double kPerspectiveShare = 0.06;
// The share of the photo's area the page covers before its corners are shifted. Of 640 × 480
// pixels that is 55296 to 168960.
constexpr double kMinPageShare = 0.18;
constexpr double kMaxPageShare = 0.55;
// A whole page keeps all its corners at least this many pixels away from the frame's edge.
constexpr int kFrameClearance = 12;
// A page cut off by the frame has a corner at least this far beyond it.
constexpr float kCutOffReach = 30;

const char* const kWords[] = {"scanner", "camera",  "page",  "report", "summary", "invoice",
                              "total",   "account", "march", "table",  "notes",   "review",
                              "project", "budget",  "light", "figure"};

// The upper bound is not reached: for whole numbers uniform(low, high) ends at high - 1.
cv::Scalar Colour(cv::RNG& rng, int low, int high)
{
    return cv::Scalar(rng.uniform(low, high), rng.uniform(low, high), rng.uniform(low, high));
}

// The area is a view into the page, so drawing on it changes the page, and the circles are clipped
// at the box.
void DrawPicture(cv::Mat& page, cv::Rect box, cv::RNG& rng)
{
    cv::Mat area = page(box);
    for (int y = 0; y < area.rows; ++y) {
        const double t = double(y) / area.rows;
        // Colours run from top to bottom, in BGR: (200, 120, 60) at the top, (125, 150, 135)
        // halfway down.
        cv::line(area, {0, y}, {area.cols, y}, cv::Scalar(200 - 150 * t, 120 + 60 * t, 60 + 150 * t));
    }
    for (int i = 0; i < 4; ++i) {
        cv::circle(area, {rng.uniform(0, area.cols), rng.uniform(0, area.rows)},
                   rng.uniform(8, area.rows / 2 + 9), Colour(rng, 20, 230), cv::FILLED, cv::LINE_AA);
    }
}

cv::Mat FlatPage(cv::RNG& rng)
{
    const double ratio = rng.uniform(0, 2) ? 1.414 : 1.294;
    const bool portrait = rng.uniform(0, 4) != 0;
    // The long side is fixed, so the ratio sets the short one: 396 pixels for 1.414, 432 for
    // 1.294. Three pages in four are portrait.
    const int shortSide = int(kPageLongSide / ratio);
    const cv::Size size = portrait ? cv::Size(shortSide, kPageLongSide) : cv::Size(kPageLongSide, shortSide);
    const int paper = rng.uniform(232, 252);
    // Blue is lowered by up to 11 and green by up to 5 while red stays, so the paper ranges from
    // neutral to slightly warm.
    cv::Mat page(size, CV_8UC3, cv::Scalar(paper - rng.uniform(0, 12), paper - rng.uniform(0, 6), paper));

    const int margin = size.width / 10;
    int y = margin + 20;
    cv::putText(page, "Quarterly report", {margin, y}, cv::FONT_HERSHEY_DUPLEX, 1.0, {30, 30, 30}, 2,
                cv::LINE_AA);
    y += 30;
    const int pictures = rng.uniform(0, 3);
    for (int block = 0; y < size.height - margin; ++block) {
        // Pictures take blocks 1, 4 and so on, until there are enough: with two pictures, blocks 1
        // and 4 are pictures and block 7 is text again, as 7 / 3 = 2 is not below 2.
        if (block % 3 == 1 && block / 3 < pictures) {
            // Cut to the space left above the bottom margin. A strip of 20 pixels or less stays
            // blank, but y moves on all the same, so the loop ends.
            const int height = std::min(rng.uniform(60, 140), size.height - margin - y);
            if (height > 20)
                DrawPicture(page, cv::Rect(margin, y, size.width - 2 * margin, height), rng);
            y += height + 14;
            continue;
        }
        for (int line = 0; line < 5 && y < size.height - margin; ++line, y += 17) {
            std::string text;
            // The 16 is the number of entries in kWords and has to change with it.
            for (int w = 0; w < 6; ++w)
                text += std::string(kWords[rng.uniform(0, 16)]) + " ";
            cv::putText(page, text, {margin, y}, cv::FONT_HERSHEY_SIMPLEX, 0.42, {25, 25, 30}, 1,
                        cv::LINE_AA);
        }
        y += 10;
    }
    return page;
}

cv::Mat WoodDesk(cv::RNG& rng)
{
    cv::Mat desk(kPhotoHeight, kPhotoWidth, CV_8UC3);
    const cv::Vec3d base(rng.uniform(40, 90), rng.uniform(80, 120), rng.uniform(130, 185));
    const double frequency = rng.uniform(0.08, 0.2);
    const double wave = rng.uniform(20.0, 60.0);
    for (int y = 0; y < desk.rows; ++y) {
        auto* row = desk.ptr<cv::Vec3b>(y);
        for (int x = 0; x < desk.cols; ++x) {
            // Grain between 0 and 1, in stripes along the rows that bend up and down by 6 pixels.
            // A frequency of 0.1 makes a stripe about 63 pixels high.
            const double grain = std::sin((y + 6 * std::sin(x / wave)) * frequency) * 0.5 + 0.5;
            // A slow change between 0.6 and 1 across the whole desk. Together with the grain's
            // factor of 0.75 to 1.1, the base colour is scaled by 0.45 to 1.1.
            const double ring = 0.8 + 0.2 * std::sin(x * 0.013 + y * 0.004);
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(base[0] * ring * (0.75 + 0.35 * grain)),
                               cv::saturate_cast<uchar>(base[1] * ring * (0.75 + 0.35 * grain)),
                               cv::saturate_cast<uchar>(base[2] * ring * (0.75 + 0.35 * grain)));
        }
    }
    return desk;
}

void DrawRotatedBox(cv::Mat& image, cv::Point2f centre, cv::Size2f size, float degrees, cv::Scalar colour)
{
    cv::Point2f points[4];
    cv::RotatedRect(centre, size, degrees).points(points);
    std::vector<cv::Point> polygon(points, points + 4);
    cv::fillConvexPoly(image, polygon, colour, cv::LINE_AA);
}

// Scatters 6 to 10 objects, later ones over earlier ones. They may stick out of the frame. This
// happens before the page is laid, so the page covers whatever lies beneath it.
void Clutter(cv::Mat& desk, cv::RNG& rng)
{
    const int objects = rng.uniform(6, 11);
    for (int i = 0; i < objects; ++i) {
        const cv::Point2f at(rng.uniform(0, kPhotoWidth), rng.uniform(0, kPhotoHeight));
        switch (rng.uniform(0, 4)) {
            case 0:  // a book or a box
                DrawRotatedBox(desk, at, {float(rng.uniform(80, 200)), float(rng.uniform(60, 160))},
                               float(rng.uniform(0, 180)), Colour(rng, 20, 200));
                break;
            case 1:  // a mug seen from above
                cv::circle(desk, at, rng.uniform(20, 45), Colour(rng, 30, 230), cv::FILLED, cv::LINE_AA);
                cv::circle(desk, at, rng.uniform(10, 18), Colour(rng, 10, 80), cv::FILLED, cv::LINE_AA);
                break;
            case 2:  // a pen
                cv::line(desk, at, at + cv::Point2f(rng.uniform(-150, 150), rng.uniform(-150, 150)),
                         Colour(rng, 0, 200), rng.uniform(4, 9), cv::LINE_AA);
                break;
            default:  // a sticky note or a card
                DrawRotatedBox(desk, at, {float(rng.uniform(30, 70)), float(rng.uniform(30, 60))},
                               float(rng.uniform(0, 90)), Colour(rng, 150, 255));
                break;
        }
    }
}

cv::Mat DeskPicture(Desk kind, cv::RNG& rng)
{
    switch (kind) {
        case Desk::Wood:
            return WoodDesk(rng);
        case Desk::Dark:
            return cv::Mat(kPhotoHeight, kPhotoWidth, CV_8UC3, Colour(rng, 15, 55));
        case Desk::Cluttered: {
            cv::Mat desk(kPhotoHeight, kPhotoWidth, CV_8UC3, Colour(rng, 70, 170));
            Clutter(desk, rng);
            return desk;
        }
        // A plain desk leaves the switch for the single colour below.
        case Desk::Plain:
            break;
    }
    return cv::Mat(kPhotoHeight, kPhotoWidth, CV_8UC3, Colour(rng, 60, 190));
}

// A negative clearance widens the frame instead of narrowing it: with -30, x may run from -30 to
// 670 on a photo 640 wide.
bool InsideFrame(cv::Point2f p, float clearance)
{
    return p.x >= clearance && p.y >= clearance && p.x <= kPhotoWidth - clearance &&
           p.y <= kPhotoHeight - clearance;
}

bool Fits(const std::array<cv::Point2f, 4>& corners, bool whole)
{
    const auto inside = [](cv::Point2f p) { return InsideFrame(p, kFrameClearance); };
    if (whole)
        return std::all_of(corners.begin(), corners.end(), inside);
    // Cut off: a good part of the page, but not all of it, in the frame.
    const auto outside = [](cv::Point2f p) { return !InsideFrame(p, -kCutOffReach); };
    // At least two corners lie well inside and at least one lies more than kCutOffReach beyond the
    // edge. A page that only grazes the edge is neither whole nor cut off, and is drawn again.
    return std::count_if(corners.begin(), corners.end(), inside) >= 2 &&
           std::any_of(corners.begin(), corners.end(), outside);
}

// Where the page lies: turned, foreshortened, somewhere on the desk, wholly in the frame
// or running off it.
std::array<cv::Point2f, 4> PagePlace(cv::Size page, bool whole, cv::RNG& rng)
{
    // Tries random places until one fits, so the number of random draws differs from scene to
    // scene but is the same for the same seed.
    for (;;) {
        const double share = rng.uniform(kMinPageShare, kMaxPageShare);
        // Scales both sides so that the area becomes the share wanted. A page of 396 × 560 at
        // share 0.3 gets sqrt(92160 / 221760) = 0.645, about 255 × 361 pixels in the photo.
        const double scale = std::sqrt(share * kPhotoWidth * kPhotoHeight / page.area());
        const double turn = rng.uniform(-kMaxTurnDegrees, kMaxTurnDegrees) * CV_PI / 180;
        // A whole page has its centre between 0.3 and 0.7 of the frame, a cut-off one between 0.05
        // and 0.95, which makes running off the edge likely.
        const double spread = whole ? 0.2 : 0.45;
        const cv::Point2f centre(rng.uniform(0.5 - spread, 0.5 + spread) * kPhotoWidth,
                                 rng.uniform(0.5 - spread, 0.5 + spread) * kPhotoHeight);
        const double w = page.width * scale / 2, h = page.height * scale / 2;
        // w is half the width, hence the 2: a page 255 pixels wide shifts each corner by up to 15
        // pixels in x and in y.
        const double jitter = kPerspectiveShare * 2 * w;
        // Top left, top right, bottom right, bottom left of the page. PageToPhoto lists the flat
        // corners in the same order; if the two differed, the page would come out twisted or
        // mirrored.
        const cv::Point2d unturned[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
        std::array<cv::Point2f, 4> corners;
        for (int i = 0; i < 4; ++i) {
            const cv::Point2d p = unturned[i];
            corners[i] =
                centre +
                cv::Point2f(
                    float(p.x * std::cos(turn) - p.y * std::sin(turn) + rng.uniform(-jitter, jitter)),
                    float(p.x * std::sin(turn) + p.y * std::cos(turn) + rng.uniform(-jitter, jitter)));
        }
        if (Fits(corners, whole))
            return corners;
    }
}

// Maps pixels of the flat page to the photo. LayPage uses it in that direction, MakeScene the
// other way round to fetch the light.
cv::Mat PageToPhoto(cv::Size page, const std::array<cv::Point2f, 4>& corners)
{
    const cv::Point2f flat[4] = {
        {0, 0}, {float(page.width), 0}, {float(page.width), float(page.height)}, {0, float(page.height)}};
    return cv::getPerspectiveTransform(flat, corners.data());
}

void LayPage(cv::Mat& photo, const cv::Mat& page, const std::array<cv::Point2f, 4>& corners)
{
    const cv::Mat transform = PageToPhoto(page.size(), corners);
    cv::Mat warped, cover;
    cv::warpPerspective(page, warped, transform, photo.size(), cv::INTER_AREA);
    // A page of ones, warped the same way, tells how much of each photo pixel the page covers: 1
    // inside, 0 outside, and a fraction along the edge, where page and desk are mixed for a smooth
    // border.
    cv::warpPerspective(cv::Mat(page.size(), CV_32F, cv::Scalar(1)), cover, transform, photo.size(),
                        cv::INTER_LINEAR);
    for (int y = 0; y < photo.rows; ++y) {
        auto* out = photo.ptr<cv::Vec3b>(y);
        const auto* in = warped.ptr<cv::Vec3b>(y);
        const float* share = cover.ptr<float>(y);
        for (int x = 0; x < photo.cols; ++x) {
            for (int c = 0; c < 3; ++c)
                out[x][c] = cv::saturate_cast<uchar>(out[x][c] * (1 - share[x]) + in[x][c] * share[x]);
        }
    }
}

// Light from a lamp to one side: brighter near it, dimmer far from it. The gain of every
// pixel of the photo.
cv::Mat LampLight(cv::RNG& rng)
{
    // The lamp may stand outside the photo, by up to 0.3 of its width or height on each side.
    const cv::Point2d lamp(rng.uniform(-0.3, 1.3) * kPhotoWidth, rng.uniform(-0.3, 1.3) * kPhotoHeight);
    const double falloff = rng.uniform(0.15, 0.45);
    const double reach = std::hypot(kPhotoWidth, kPhotoHeight);
    cv::Mat gain(kPhotoHeight, kPhotoWidth, CV_32FC3);
    for (int y = 0; y < gain.rows; ++y) {
        auto* row = gain.ptr<cv::Vec3f>(y);
        // The gain is 1.05 under the lamp and falls evenly with the distance, measured in
        // diagonals of the photo (800 pixels). With a fall-off of 0.4, a pixel 400 away gets 1.05
        // - 0.2 = 0.85. Even the farthest corner with the strongest fall-off keeps about 0.46, so
        // the gain stays positive.
        for (int x = 0; x < gain.cols; ++x)
            row[x] = cv::Vec3f::all(float(1.05 - falloff * std::hypot(x - lamp.x, y - lamp.y) / reach));
    }
    return gain;
}

// Works in floating point and rounds once at the end; values above 255 are clamped, so paper of
// 250 under a gain of 1.05 becomes 255. The gain must have the picture's size and three channels.
void Light(cv::Mat& picture, const cv::Mat& gain)
{
    cv::Mat lit;
    picture.convertTo(lit, CV_32FC3);
    lit = lit.mul(gain);
    lit.convertTo(picture, CV_8UC3);
}

// The blur comes first, so the noise stays sharp from pixel to pixel as a sensor's does. The noise
// has negative values, so the sum is made in signed 16 bits and clamped only on the way back to 8.
void CameraFaults(cv::Mat& photo, cv::RNG& rng)
{
    cv::GaussianBlur(photo, photo, cv::Size(0, 0), rng.uniform(0.4, 1.6));
    cv::Mat noise(photo.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, rng.uniform(2.0, 7.0));
    cv::Mat photo16;
    photo.convertTo(photo16, CV_16SC3);
    photo16 += noise;
    photo16.convertTo(photo, CV_8UC3);
}

// A pen lying across one of the page's edges.
void PenAcross(cv::Mat& photo, const std::array<cv::Point2f, 4>& corners, cv::RNG& rng)
{
    // Picks one of the four sides; the % 4 joins the last corner to the first. The pen is centred
    // on the side's middle and reaches up to 50 pixels each way in x and in y.
    const int side = rng.uniform(0, 4);
    const cv::Point2f middle = (corners[side] + corners[(side + 1) % 4]) * 0.5f;
    const cv::Point2f direction(rng.uniform(-1.0f, 1.0f), rng.uniform(-1.0f, 1.0f));
    cv::line(photo, middle - direction * 50, middle + direction * 50, Colour(rng, 0, 120), 6, cv::LINE_AA);
}

}  // namespace

// The names go into truth.txt, where PageBench splits fields at white space and later looks up
// "cluttered" by name. They must stay single words, and that one must keep its spelling.
const char* DeskName(Desk desk)
{
    switch (desk) {
        case Desk::Plain:
            return "plain";
        case Desk::Wood:
            return "wood";
        case Desk::Dark:
            return "dark";
        case Desk::Cluttered:
            return "cluttered";
    }
    return "";
}

Scene MakeScene(Desk desk, int index, PageLie lie, const cv::Mat& printedPage)
{
    // Desk and kind of lie move the seed in steps of 10000 and 1000, so an index has to stay below
    // 1000 to keep scenes from sharing a seed.
    cv::RNG rng(0x5eed0000u + 10000u * unsigned(desk) + 1000u * unsigned(lie) + unsigned(index));
    const bool withPage = lie != PageLie::None;
    Scene scene;
    scene.desk = desk;
    scene.photo = DeskPicture(desk, rng);
    if (withPage) {
        // The clone matters: the flat page is lit in place further down, and without it the
        // caller's picture would change with every scene made from it.
        scene.flatPage = printedPage.empty() ? FlatPage(rng) : printedPage.clone();
        scene.corners = PagePlace(scene.flatPage.size(), lie == PageLie::Whole, rng);
        LayPage(scene.photo, scene.flatPage, scene.corners);
        // About one cluttered page in three gets a pen. On other desks the generator is not asked
        // at all.
        if (desk == Desk::Cluttered && rng.uniform(0, 3) == 0)
            PenAcross(scene.photo, scene.corners, rng);
    }
    const cv::Mat gain = LampLight(rng);
    Light(scene.photo, gain);
    if (withPage) {
        // What a perfect straightening gives back is the page as the lamp lights it.
        cv::Mat pageGain;
        // The transform leads from page to photo, so with the inverse flag each page pixel takes
        // the gain from the place where it lies in the photo. Replicating the border gives the
        // parts of a cut-off page beyond the frame the light at its edge instead of none.
        cv::warpPerspective(gain, pageGain, PageToPhoto(scene.flatPage.size(), scene.corners),
                            scene.flatPage.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_REPLICATE);
        Light(scene.flatPage, pageGain);
    }
    // Comes after the light and touches only the photo; the flat page stays without blur and
    // noise.
    CameraFaults(scene.photo, rng);
    // An empty flat page is how callers see that no whole page is there. It is dropped only now
    // because laying and lighting the page needed it. The corners stay set.
    if (lie == PageLie::CutOff)
        scene.flatPage = cv::Mat();
    return scene;
}

}  // namespace pagebench
