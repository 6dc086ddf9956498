// The `pages` camera's document session: a page lies still on the desk, a hand crosses it
// while the page is swapped for the next one (moved and turned a little), five pages in
// all; the last one stays. Plain C++, shared by the plugin that plays it and the tests and
// benchmarks that check what came through.
#pragma once

#include "FakeCameraPicture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fakecam {

constexpr int kSessionPages = 5;
constexpr double kPageRestSeconds = 3.0;
constexpr double kHandSeconds = 1.0;  // the page is swapped halfway through
constexpr double kPagePeriodSeconds = kPageRestSeconds + kHandSeconds;

constexpr Rgb kDesk{92, 80, 68};
constexpr Rgb kSkin{222, 164, 128};  // nowhere on the page or the desk
constexpr int kSessionNoise = 3;     // each channel of each frame moves by up to this much

// Where each page lies: its centre in the frame and its turn, clockwise, in degrees. The
// page picture is laid down at kSessionPageScale of its size, wholly inside the frame.
struct PagePlacement {
    double centreX, centreY, degrees;
};
constexpr double kSessionPageScale = 0.6;
constexpr std::array<PagePlacement, kSessionPages> kSessionPlacements = {{
    {320, 240, -6},
    {350, 228, 5},
    {296, 252, -11},
    {336, 236, 9},
    {306, 246, 2},
}};

// Reads the page camera's picture, drawn at build time so that the plugin needs no fonts:
// packed RGB, kWidth × kHeight, top row first. False when it is missing or short.
bool ReadPagePicture(std::vector<std::uint8_t>& rgb);

struct Point {
    double x, y;
};
using Quad = std::array<Point, 4>;  // top-left, top-right, bottom-right, bottom-left

// The session is laid out on a 640 × 480 frame; a larger frame shows the same scene scaled
// to its height, with more desk at the sides when it is wider than 4 : 3.
constexpr std::array<std::array<int, 2>, 3> kSessionSizes = {{{kWidth, kHeight}, {1280, 960}, {1920, 1080}}};

// The page's corners in the frame, in pixels of an upright frame of the given size.
Quad SessionPageCorners(int page, int width = kWidth, int height = kHeight);

// Seconds of stream time at which page `page` comes to rest (the first lies from the start).
constexpr double PageRestsAt(int page)
{
    return page * kPagePeriodSeconds;
}

// The page lying at `seconds` and whether the hand is in the frame then.
int SessionPageAt(double seconds);
bool SessionHandAt(double seconds);

class CPagesSession {
public:
    // `pagePicture` is the page camera's picture: packed RGB, kWidth × kHeight, top row first.
    // The frames are `width` × `height`.
    explicit CPagesSession(std::vector<std::uint8_t> pagePicture, int width = kWidth, int height = kHeight);

    // The frame at `seconds` into the session: packed RGB, upright, with the camera's noise
    // (the same for the same `frame` number).
    const std::vector<std::uint8_t>& FrameAt(double seconds, std::uint64_t frame);

    // A page on the desk without hand or noise, as a still of it should look.
    std::vector<std::uint8_t> Scene(int page) const;

private:
    int m_width, m_height;
    std::vector<std::uint8_t> m_page;
    int m_scenePage = -1;
    std::vector<std::uint8_t> m_scene;  // of m_scenePage
    std::vector<std::uint8_t> m_frame;
};

}  // namespace fakecam
