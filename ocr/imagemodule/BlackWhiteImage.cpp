#include "BlackWhiteImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>

namespace {

constexpr uchar kThreshold = 128;
constexpr uchar kWhite = 255;
constexpr uchar kBlack = 0;

void MakeBlackAndWhite(cv::Mat& grey)
{
    // Every byte of the pixel data, row padding included; a loaded image has none.
    std::transform(grey.datastart, grey.dataend, grey.data,
                   [](uchar value) { return value > kThreshold ? kWhite : kBlack; });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ScannerMakeBlackWhiteImage(const char* picture,
                                                                                 const char* image)
{
    try {
        cv::Mat grey = cv::imread(picture, cv::IMREAD_GRAYSCALE);
        if (grey.empty())
            return kScannerPictureUnreadable;
        MakeBlackAndWhite(grey);
        return cv::imwrite(image, grey) ? kScannerImageWritten : kScannerImageNotWritten;
    } catch (const cv::Exception&) {
        // OpenCV reports some failures (a folder that can't be written, a codec's fault)
        // by exception; here they are results like the others.
        return kScannerImageNotWritten;
    }
}
