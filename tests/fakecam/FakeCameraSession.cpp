#include "FakeCameraSession.h"

#include "FakeCameraDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace fakecam {
namespace {

constexpr int kChannels = 3;

// Each page carries its number as dark squares in its top margin, so that two pages are
// told apart whatever their placement.
constexpr int kMarkSize = 24;
constexpr int kMarkGap = 10;
constexpr int kMarkRight = 600;
constexpr int kMarkTop = 18;

// The hand: a palm with four fingers and a thumb, on an arm that reaches up from the
// bottom edge, crossing from left to right during the hand's second.
struct Ellipse {
    double dx, dy, rx, ry;  // centre relative to the palm's
};
constexpr std::array<Ellipse, 6> kHandParts = {{
    {0, 0, 62, 72},      // palm
    {-42, -96, 13, 48},  // fingers
    {-14, -108, 13, 52},
    {14, -104, 13, 50},
    {42, -88, 12, 44},
    {72, 10, 14, 40},  // thumb
}};
constexpr double kArmHalfWidth = 52;
constexpr double kHandY = 220;
constexpr double kHandTravelFrom = -40, kHandTravelTo = kWidth + 40;

// How a frame of another size than the session's own maps onto it: scaled to its height,
// centred across its width.
struct FrameScale {
    double scale, left;
    FrameScale(int width, int height) : scale(double(height) / kHeight), left((width - kWidth * scale) / 2) {}
    Point ToFrame(Point p) const { return {left + p.x * scale, p.y * scale}; }
    Point ToSession(double x, double y) const { return {(x - left) / scale, y / scale}; }
};

Point Turned(Point p, const PagePlacement& at, double scale)
{
    const double a = at.degrees * std::numbers::pi / 180.0;
    const double x = (p.x - kWidth / 2.0) * scale, y = (p.y - kHeight / 2.0) * scale;
    return {at.centreX + x * std::cos(a) - y * std::sin(a), at.centreY + x * std::sin(a) + y * std::cos(a)};
}

std::uint8_t Clamp(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void MarkPage(std::vector<std::uint8_t>& page, int number)
{
    for (int mark = 0; mark <= number; ++mark) {
        const int right = kMarkRight - mark * (kMarkSize + kMarkGap);
        for (int y = kMarkTop; y < kMarkTop + kMarkSize; ++y)
            for (int x = right - kMarkSize; x < right; ++x)
                for (int c = 0; c < kChannels; ++c)
                    page[(std::size_t(y) * kWidth + x) * kChannels + c] = c == 0   ? kInk.r
                                                                          : c == 1 ? kInk.g
                                                                                   : kInk.b;
    }
}

// Bilinear sample of the page at (u, v), or false outside it.
bool SamplePage(const std::vector<std::uint8_t>& page, double u, double v, std::uint8_t* out)
{
    if (u < 0 || v < 0 || u > kWidth - 1 || v > kHeight - 1)
        return false;
    const int x0 = std::min(int(u), kWidth - 2), y0 = std::min(int(v), kHeight - 2);
    const double fx = u - x0, fy = v - y0;
    const std::uint8_t* p = &page[(std::size_t(y0) * kWidth + x0) * kChannels];
    const std::size_t row = std::size_t(kWidth) * kChannels;
    for (int c = 0; c < kChannels; ++c) {
        const double top = p[c] * (1 - fx) + p[kChannels + c] * fx;
        const double bottom = p[row + c] * (1 - fx) + p[row + kChannels + c] * fx;
        out[c] = Clamp(top * (1 - fy) + bottom * fy);
    }
    return true;
}

bool InHand(double x, double y, double palmX)
{
    if (y >= kHandY && std::abs(x - palmX) <= kArmHalfWidth)
        return true;
    return std::any_of(kHandParts.begin(), kHandParts.end(), [&](const Ellipse& e) {
        const double nx = (x - palmX - e.dx) / e.rx, ny = (y - kHandY - e.dy) / e.ry;
        return nx * nx + ny * ny <= 1.0;
    });
}

void DrawHand(std::vector<std::uint8_t>& frame, int width, int height, double progress)
{
    const FrameScale to(width, height);
    const double palmX = kHandTravelFrom + progress * (kHandTravelTo - kHandTravelFrom);
    const int left = std::max(0, int(to.ToFrame({palmX - 100, 0}).x));
    const int right = std::min(width, int(to.ToFrame({palmX + 100, 0}).x) + 1);
    for (int y = 0; y < height; ++y)
        for (int x = left; x < right; ++x)
            if (const Point at = to.ToSession(x, y); InHand(at.x, at.y, palmX)) {
                std::uint8_t* p = &frame[(std::size_t(y) * width + x) * kChannels];
                p[0] = kSkin.r;
                p[1] = kSkin.g;
                p[2] = kSkin.b;
            }
}

// A camera's sensor noise, drawn once: each frame adds it from a place of its own, so a
// frame of 1920 × 1080 costs a pass of additions rather than a random number a byte.
constexpr std::size_t kNoiseTableSize = std::size_t(1) << 20;

const std::vector<std::int8_t>& NoiseTable()
{
    static const std::vector<std::int8_t> table = [] {
        std::vector<std::int8_t> noise(kNoiseTableSize);
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        constexpr int span = 2 * kSessionNoise + 1;
        for (std::int8_t& n : noise) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            n = static_cast<std::int8_t>(int(state % span) - kSessionNoise);
        }
        return noise;
    }();
    return table;
}

// The same frame number gives the same noise. Vectorised even where the build optimises
// less: at 1920 × 1080 this is most of the camera's work.
__attribute__((optimize("tree-vectorize"))) void AddNoise(std::vector<std::uint8_t>& frame,
                                                          std::uint64_t seed)
{
    const std::vector<std::int8_t>& noise = NoiseTable();
    std::size_t from = std::size_t((seed * 0x9E3779B97F4A7C15ull) >> 40) % noise.size();
    for (std::size_t i = 0; i < frame.size(); from = 0) {
        const std::size_t run = std::min(frame.size() - i, noise.size() - from);
        std::uint8_t* out = frame.data() + i;
        const std::int8_t* add = noise.data() + from;
        for (std::size_t k = 0; k < run; ++k)
            out[k] = static_cast<std::uint8_t>(std::clamp(int(out[k]) + add[k], 0, 255));
        i += run;
    }
}

double HandProgress(double seconds)
{
    return std::fmod(seconds, kPagePeriodSeconds) - kPageRestSeconds;
}

bool ReadPicture(const char* path, int width, int height, std::vector<std::uint8_t>& rgb)
{
    rgb.assign(std::size_t(width) * height * kChannels, 0);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    return file && std::fread(rgb.data(), 1, rgb.size(), file.get()) == rgb.size();
}

}  // namespace

bool ReadPagePicture(std::vector<std::uint8_t>& rgb)
{
    return ReadPicture(FAKECAM_PAGE_FILE, kWidth, kHeight, rgb);
}

bool ReadDocumentPicture(std::vector<std::uint8_t>& rgb)
{
    return ReadPicture(FAKECAM_DOCUMENT_FILE, kDocumentWidth, kDocumentHeight, rgb);
}

Quad SessionPageCorners(int page, int width, int height)
{
    const PagePlacement& at = kSessionPlacements[std::size_t(std::clamp(page, 0, kSessionPages - 1))];
    const FrameScale to(width, height);
    return {to.ToFrame(Turned({0, 0}, at, kSessionPageScale)),
            to.ToFrame(Turned({double(kWidth), 0}, at, kSessionPageScale)),
            to.ToFrame(Turned({double(kWidth), double(kHeight)}, at, kSessionPageScale)),
            to.ToFrame(Turned({0, double(kHeight)}, at, kSessionPageScale))};
}

int SessionPageAt(double seconds)
{
    // Each swap happens halfway through the hand's crossing.
    const double swapped = std::floor((seconds + kHandSeconds / 2) / kPagePeriodSeconds);
    return std::clamp(int(swapped), 0, kSessionPages - 1);
}

bool SessionHandAt(double seconds)
{
    if (seconds < 0 || seconds >= PageRestsAt(kSessionPages - 1))
        return false;
    return HandProgress(seconds) >= 0;
}

CPagesSession::CPagesSession(std::vector<std::uint8_t> pagePicture, int width, int height)
    : m_width(width),
      m_height(height),
      m_page(std::move(pagePicture))
{
    m_page.resize(std::size_t(kWidth) * kHeight * kChannels);
}

std::vector<std::uint8_t> CPagesSession::Scene(int page) const
{
    std::vector<std::uint8_t> marked = m_page;
    MarkPage(marked, page);
    const PagePlacement& at = kSessionPlacements[std::size_t(std::clamp(page, 0, kSessionPages - 1))];
    const double a = at.degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a) / kSessionPageScale, s = std::sin(a) / kSessionPageScale;
    const FrameScale to(m_width, m_height);
    std::vector<std::uint8_t> scene(std::size_t(m_width) * m_height * kChannels);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            // Back from the frame onto the page: the placement's turn undone.
            const Point p = to.ToSession(x, y);
            const double dx = p.x - at.centreX, dy = p.y - at.centreY;
            const double u = dx * c + dy * s + kWidth / 2.0, v = -dx * s + dy * c + kHeight / 2.0;
            std::uint8_t* out = &scene[(std::size_t(y) * m_width + x) * kChannels];
            if (!SamplePage(marked, u, v, out)) {
                // The desk, a little lighter towards the lamp at the top.
                const double light = 1.0 + 0.12 * (1.0 - double(y) / m_height);
                out[0] = Clamp(kDesk.r * light);
                out[1] = Clamp(kDesk.g * light);
                out[2] = Clamp(kDesk.b * light);
            }
        }
    return scene;
}

const std::vector<std::uint8_t>& CPagesSession::FrameAt(double seconds, std::uint64_t frame)
{
    const int page = SessionPageAt(seconds);
    if (page != m_scenePage) {
        m_scene = Scene(page);
        m_scenePage = page;
    }
    m_frame = m_scene;
    if (SessionHandAt(seconds))
        DrawHand(m_frame, m_width, m_height, HandProgress(seconds) / kHandSeconds);
    AddNoise(m_frame, frame);
    return m_frame;
}

}  // namespace fakecam
