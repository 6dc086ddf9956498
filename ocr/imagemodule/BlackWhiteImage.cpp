#include "BlackWhiteImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr uchar kThreshold = 128;
constexpr uchar kWhite = 255;
constexpr uchar kBlack = 0;

void MakeBlackAndWhite(cv::Mat& grey)
{
    // Every byte of the pixel data, row padding included; a decoded image has none.
    std::transform(grey.datastart, grey.dataend, grey.data,
                   [](uchar value) { return value > kThreshold ? kWhite : kBlack; });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ScannerEncodeBlackWhiteImage(
    const unsigned char* picture, size_t size, const char* extension, ScannerImageSink sink, void* context)
{
    try {
        // A view of the caller's bytes: nothing is copied, nothing is read from a file.
        const cv::Mat bytes(1, int(size), CV_8UC1, const_cast<unsigned char*>(picture));
        cv::Mat grey = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
        if (grey.empty())
            return kScannerPictureUnreadable;
        MakeBlackAndWhite(grey);
        std::vector<uchar> encoded;
        if (!cv::imencode(extension, grey, encoded))
            return kScannerImageNotWritten;
        return sink(context, encoded.data(), encoded.size()) ? kScannerImageWritten : kScannerImageNotWritten;
    } catch (const cv::Exception&) {
        // OpenCV reports some failures (a codec's fault) by exception; here they are
        // results like the others.
        return kScannerImageNotWritten;
    }
}
