#pragma once
// What a still of the `pages` camera shows: which page of the session, and whether the
// hand is in it.

#include "FakeCameraSession.h"

#include "capture/StillnessTrigger.h"

#include <QImage>
#include <QString>

#include <cstdlib>
#include <vector>

namespace cameratests {

// The session's scenes, each as the small grey copy auto-capture compares.
inline std::vector<capture::Thumbnail> SessionSceneThumbnails()
{
    std::vector<std::uint8_t> page;
    if (!fakecam::ReadPagePicture(page))
        return {};
    const fakecam::CPagesSession session(std::move(page));
    std::vector<capture::Thumbnail> scenes;
    for (int i = 0; i < fakecam::kSessionPages; ++i) {
        const std::vector<std::uint8_t> rgb = session.Scene(i);
        const QImage image(rgb.data(), fakecam::kWidth, fakecam::kHeight, fakecam::kWidth * 3,
                           QImage::Format_RGB888);
        scenes.push_back(capture::MakeThumbnail(image.convertToFormat(QImage::Format_BGR888)));
    }
    return scenes;
}

// The scene a still shows, or -1 when it matches none closely; `differences` gets how far
// it is from each.
inline int SessionPageOf(const QImage& still, const std::vector<capture::Thumbnail>& scenes,
                         QString* differences = nullptr)
{
    constexpr double kSameScene =
        6.0;  // grey levels, through YUV, the resampler, JPEG and noise; other pages lie 13 or more away
    const capture::Thumbnail thumbnail = capture::MakeThumbnail(still.convertToFormat(QImage::Format_BGR888));
    int page = -1;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const double difference = capture::MeanDifference(thumbnail, scenes[i]);
        if (differences)
            *differences += QString::number(difference, 'f', 1) + QLatin1Char(' ');
        if (difference < kSameScene && page < 0)
            page = int(i);
    }
    return page;
}

// Pixels of the hand's colour (none on the page or the desk).
inline int HandPixels(const QImage& still)
{
    constexpr int kTolerance = 24;
    int count = 0;
    for (int y = 0; y < still.height(); y += 2)
        for (int x = 0; x < still.width(); x += 2) {
            const QRgb p = still.pixel(x, y);
            count += std::abs(qRed(p) - fakecam::kSkin.r) <= kTolerance &&
                     std::abs(qGreen(p) - fakecam::kSkin.g) <= kTolerance &&
                     std::abs(qBlue(p) - fakecam::kSkin.b) <= kTolerance;
        }
    return count;
}

}  // namespace cameratests
