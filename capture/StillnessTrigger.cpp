/*
 * Shrinks frames to grey thumbnails and decides from their differences when a still is due. Feed
 * compares each thumbnail with the one before to track movement and rest, then with the last still
 * to see whether the scene is new. Its state carries over between calls, so frames must be fed in
 * time order.
 */
#include "capture/StillnessTrigger.h"

#include <algorithm>
#include <cstdlib>

namespace capture {
namespace {

constexpr double kGraceSeconds = 0.001;

}  // namespace

Thumbnail MakeThumbnail(const QImage& bgrFrame)
{
    if (bgrFrame.isNull() || bgrFrame.format() != QImage::Format_BGR888 ||
        bgrFrame.width() < kThumbnailWidth || bgrFrame.height() < kThumbnailHeight)
        return {};
    // Rounded down, so leftover pixels at the right and bottom edges are not counted.
    const int blockWidth = bgrFrame.width() / kThumbnailWidth;
    const int blockHeight = bgrFrame.height() / kThumbnailHeight;
    std::vector<std::uint32_t> sums(std::size_t(kThumbnailWidth) * kThumbnailHeight, 0);
    for (int y = 0; y < kThumbnailHeight * blockHeight; ++y) {
        const uchar* row = bgrFrame.constScanLine(y);
        std::uint32_t* cells = &sums[std::size_t(y / blockHeight) * kThumbnailWidth];
        for (int cell = 0; cell < kThumbnailWidth; ++cell) {
            std::uint32_t sum = 0;
            const uchar* p = row + std::size_t(cell) * blockWidth * 3;
            for (int x = 0; x < blockWidth; ++x, p += 3)
                sum += p[0] + 2u * p[1] + p[2];
            cells[cell] += sum;
        }
    }
    // The weights 1 + 2 + 1 make the 4: a 640 × 480 frame has 8 × 8 blocks, so 256. Adding half of
    // it below rounds to the nearest level.
    const std::uint32_t perCell = std::uint32_t(blockWidth) * blockHeight * 4;
    Thumbnail thumbnail(sums.size());
    std::transform(sums.begin(), sums.end(), thumbnail.begin(),
                   [perCell](std::uint32_t sum) { return std::uint8_t((sum + perCell / 2) / perCell); });
    return thumbnail;
}

double MeanDifference(const Thumbnail& a, const Thumbnail& b)
{
    if (a.empty() || a.size() != b.size())
        return 255.0;
    long total = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        total += std::abs(int(a[i]) - int(b[i]));
    return double(total) / double(a.size());
}

bool CStillnessTrigger::NewScene(const Thumbnail& frame) const
{
    return m_lastStill.empty() || MeanDifference(frame, m_lastStill) > kMotionThreshold;
}

CStillnessTrigger::Step CStillnessTrigger::Feed(const Thumbnail& frame, double seconds, bool pageFound)
{
    const double motion = MeanDifference(frame, m_previous);
    const bool first = m_previous.empty();
    m_previous = frame;
    if (!first && motion > kMotionThreshold)
        m_moved = true;
    // A difference from 1.5 to 4.0 restarts the second without counting as movement.
    if (first || motion >= kStillnessThreshold) {
        // Still from this frame on, if the next one matches it.
        m_stillSince = seconds;
        return {};
    }
    if (!m_moved || !NewScene(frame))
        return {};
    Step step;
    // A millisecond's grace, so that frames that came a second apart make a second.
    step.countdown = std::min(1.0, (seconds - *m_stillSince + kGraceSeconds) / kStillSeconds);
    // With no page the countdown stays full, and the still is taken once a page is found, if the
    // scene keeps still.
    step.takeStill = step.countdown >= 1.0 && pageFound;
    if (step.takeStill)
        StillTaken();
    return step;
}

void CStillnessTrigger::StillTaken()
{
    m_lastStill = m_previous;
    m_moved = false;
}

void CStillnessTrigger::Restart()
{
    // The next frame then counts as a first one, which sets m_stillSince before Feed reads it.
    m_previous.clear();
    m_stillSince.reset();
}

}  // namespace capture
