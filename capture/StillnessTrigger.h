#pragma once
// When auto-capture takes a still: once the scene has changed since the last still (or
// there was none) and has then stayed still for a second with a page in view. Works on a
// small grey copy of each frame; free of threads and widgets, fed one frame at a time.

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace capture {

// The small grey copy: each cell the mean of a block of the frame.
constexpr int kThumbnailWidth = 80;
constexpr int kThumbnailHeight = 60;
using Thumbnail = std::vector<std::uint8_t>;

// Grey (B + 2G + R) / 4, each cell the mean of its block of a packed BGR frame. Which way
// up the frame is does not matter, as long as every frame comes the same way.
Thumbnail MakeThumbnail(const QImage& bgrFrame);

// Mean absolute difference of two thumbnails, in grey levels (0–255); 255 when one is missing.
double MeanDifference(const Thumbnail& a, const Thumbnail& b);

class CStillnessTrigger {
public:
    // A frame differing from the one before by more than this much is movement, and a
    // scene at rest differing this much from the last still is a new scene.
    static constexpr double kMotionThreshold = 4.0;
    // Frames differing by less than this much from the one before count as still.
    static constexpr double kStillnessThreshold = 1.5;
    static constexpr double kStillSeconds = 1.0;

    struct Step {
        double countdown = 0;  // 0–1: how far through the second of stillness a coming still is
        bool takeStill = false;
    };

    // One frame, at `seconds` on a steady clock, and whether a page was found in it.
    Step Feed(const Thumbnail& frame, double seconds, bool pageFound);

    // A still was taken of the last frame fed (by the trigger or by hand): the scene must
    // change before the next one.
    void StillTaken();

    // Starts the second of stillness afresh (frames stopped coming for a while); keeps
    // what the last still showed.
    void Restart();

private:
    bool NewScene(const Thumbnail& frame) const;

    Thumbnail m_previous;
    Thumbnail m_lastStill;  // empty before the first still
    std::optional<double> m_stillSince;
    bool m_moved = true;  // the first scene counts as new
};

}  // namespace capture
