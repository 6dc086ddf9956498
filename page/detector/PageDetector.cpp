#include "PageDetector.h"

#include "PageQuad.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

bool IsUsablePicture(const unsigned char* pixels, int width, int height, int stride)
{
    return pixels && width > 0 && height > 0 && stride >= width * 3;
}

cv::Mat Wrap(const unsigned char* pixels, int width, int height, int stride)
{
    return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels), static_cast<size_t>(stride));
}

// OpenCV spreads each step over every core by default. The finder runs once a frame on
// auto-capture's worker while the camera streams and the window paints, and its 500 px
// working picture gains little from more threads, so OpenCV keeps to the caller's thread
// and leaves the other cores to the streaming and GUI threads. Set once, on first use.
void KeepOpenCvToTheCallersThread()
{
    static const bool kept = [] {
        cv::setNumThreads(1);
        return true;
    }();
    static_cast<void>(kept);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ScannerFindPage(const unsigned char* bgr, int width,
                                                                      int height, int stride,
                                                                      double corners[8])
{
    if (!IsUsablePicture(bgr, width, height, stride) || !corners)
        return 0;
    KeepOpenCvToTheCallersThread();
    try {
        const std::optional<pagedetector::Quad> page =
            pagedetector::FindPageQuad(Wrap(bgr, width, height, stride));
        if (!page)
            return 0;
        for (int i = 0; i < 4; ++i) {
            corners[2 * i] = (*page)[i].x;
            corners[2 * i + 1] = (*page)[i].y;
        }
        return 1;
    } catch (const cv::Exception&) {
        // Out of memory and the like come as exceptions; here they mean no page.
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) int ScannerWarpPage(
    const unsigned char* source, int sourceWidth, int sourceHeight, int sourceStride, const double corners[8],
    unsigned char* target, int targetWidth, int targetHeight, int targetStride)
{
    if (!IsUsablePicture(source, sourceWidth, sourceHeight, sourceStride) || !corners ||
        !IsUsablePicture(target, targetWidth, targetHeight, targetStride))
        return 0;
    KeepOpenCvToTheCallersThread();
    try {
        pagedetector::Quad quad;
        for (int i = 0; i < 4; ++i)
            quad[i] = cv::Point2f(static_cast<float>(corners[2 * i]), static_cast<float>(corners[2 * i + 1]));
        cv::Mat out(targetHeight, targetWidth, CV_8UC3, target, static_cast<size_t>(targetStride));
        pagedetector::WarpQuad(Wrap(source, sourceWidth, sourceHeight, sourceStride), quad, out);
        return 1;
    } catch (const cv::Exception&) {
        return 0;
    }
}
