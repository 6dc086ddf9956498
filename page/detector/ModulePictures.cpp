/*
 * Checks raw pixel buffers, lends them to OpenCV without copying, and sets OpenCV's process-wide
 * thread count once.
 */
#include "ModulePictures.h"

namespace pagedetector {

bool IsUsablePicture(const unsigned char* pixels, int width, int height, int stride)
{
    return pixels && width > 0 && height > 0 && stride >= width * 3;
}

cv::Mat WrapPicture(const unsigned char* pixels, int width, int height, int stride)
{
    // The matrix doesn't own the pixels, so they must outlive it; the cast is for reading only.
    return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels), static_cast<size_t>(stride));
}

void KeepOpenCvToTheCallersThread()
{
    static const bool kept = [] {
        cv::setNumThreads(1);
        return true;
    }();
    static_cast<void>(kept);
}

}  // namespace pagedetector
