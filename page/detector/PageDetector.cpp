/*
 * Puts a C interface over the page finder and the warp, turning raw buffers and flat corner arrays
 * into matrices and a Quad, and back. Both entries check their arguments before touching a pixel,
 * then limit OpenCV's threads, then work inside a try block. An OpenCV error thus reaches the
 * caller as 0 and not as an exception crossing the C boundary.
 */
#include "PageDetector.h"

#include "ModulePictures.h"
#include "PageQuad.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

extern "C" __attribute__((visibility("default"))) int ScannerFindPage(const unsigned char* bgr, int width,
                                                                      int height, int stride,
                                                                      double corners[8])
{
    if (!pagedetector::IsUsablePicture(bgr, width, height, stride) || !corners)
        return 0;
    pagedetector::KeepOpenCvToTheCallersThread();
    try {
        const std::optional<pagedetector::Quad> page =
            pagedetector::FindPageQuad(pagedetector::WrapPicture(bgr, width, height, stride));
        if (!page)
            return 0;
        // Corner i fills slots 2i and 2i + 1, so the bottom-right one, i = 2, goes to corners[4]
        // and corners[5].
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
    if (!pagedetector::IsUsablePicture(source, sourceWidth, sourceHeight, sourceStride) || !corners ||
        !pagedetector::IsUsablePicture(target, targetWidth, targetHeight, targetStride))
        return 0;
    pagedetector::KeepOpenCvToTheCallersThread();
    try {
        pagedetector::Quad quad;
        for (int i = 0; i < 4; ++i)
            quad[i] = cv::Point2f(static_cast<float>(corners[2 * i]), static_cast<float>(corners[2 * i + 1]));
        // This matrix lies over the caller's target buffer; its size and type already match the
        // warp's result, so OpenCV writes there and allocates no new one.
        cv::Mat out(targetHeight, targetWidth, CV_8UC3, target, static_cast<size_t>(targetStride));
        pagedetector::WarpQuad(pagedetector::WrapPicture(source, sourceWidth, sourceHeight, sourceStride),
                               quad, out);
        return 1;
    } catch (const cv::Exception&) {
        return 0;
    }
}
