#pragma once
// A second, independent generator of desk photos, drawn in memory from a seed: dark, wood,
// low-contrast grey, busy and unevenly lit desks, and cluttered ones, with pens and rulers
// lying across the page's edges, other sheets under and over it, coloured cards, sticky
// notes, the objects' shadows and a page partly in shade; 640 × 480 or 3264 × 2448. It
// shares nothing with PageScenes (another page, other desks, other light), so that a finder
// tuned on one set is measured on photos it has not seen.

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace pagebench {

enum class DeskLook { Dark, Wood, Grey, Uneven, Busy, Cluttered };

const char* DeskLookName(DeskLook look);

struct DeskPhoto {
    DeskLook look = DeskLook::Dark;
    cv::Mat photo;  // BGR, after the camera's blur, noise and JPEG
    bool hasPage = false;
    std::array<cv::Point2f, 4> corners;  // the whole page's, even where something lies over it
};

// The photo of `seed`, the same on every run: a page on a desk of `look`, or the desk and
// its clutter alone.
DeskPhoto MakeDeskPhoto(std::uint64_t seed, DeskLook look, cv::Size frame, bool withPage);

}  // namespace pagebench
