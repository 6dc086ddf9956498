#include "BlackWhiteImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

// The paper's level is judged on a picture this many times smaller: a character's size
// still spans several of its pixels, and the filters cost a sixty-fourth.
constexpr int kReduction = 8;
// Over this share of the picture's longer side, the lightest level is the paper's: wider
// than the strokes of any character and than the space inside it, narrower than the
// light's fall-off across a sheet.
constexpr double kPaperWindowShare = 1.0 / 60;
// Against the paper's level around it, a pixel at most this share of it is ink, black, and
// one at least the other share is paper, white; between them the grey of a stroke's edge
// is stretched over the whole range. The recognition program reads a character from the
// grey of its strokes' edges: thresholded hard (at any level, or locally at the scale of
// a character), the 28-pixel characters of a camera's still came out ragged, and the thin
// horizontal strokes of Song-style characters, which a camera's blur leaves a light grey,
// were erased. Ink is only what is darker than a quarter of the paper: with black from
// half of it, the inside of a stroke lost its shading, and a photographed ruled table
// fell apart into its cells; paper starts a little below its level, so that the JPEG's and
// the sensor's noise on it turns white.
constexpr float kInkShare = 0.25F;
constexpr float kPaperShare = 0.95F;
constexpr float kFullScale = 255.0F;
constexpr float kDarkestPaper = 1.0F;  // no division by nought where a picture is black

// The brightness of the paper under every pixel: the lightest level around it, smoothed.
cv::Mat PaperLevel(const cv::Mat& grey)
{
    cv::Mat small;
    cv::resize(grey, small,
               cv::Size(std::max(1, grey.cols / kReduction), std::max(1, grey.rows / kReduction)), 0, 0,
               cv::INTER_AREA);
    const int window = std::max(3, int(std::max(small.cols, small.rows) * kPaperWindowShare) | 1);
    const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(window, window));
    cv::dilate(small, small, round);
    cv::blur(small, small, cv::Size(window, window));
    cv::Mat paper;
    cv::resize(small, paper, grey.size(), 0, 0, cv::INTER_LINEAR);
    return paper;
}

// Ink black and paper white, measured against the paper around every pixel, so that a
// lamp's fall-off or a shadow moves the threshold with the paper's level, and the desk
// around the sheet turns white; the edges of strokes keep their grey.
void MakeBlackAndWhite(cv::Mat& grey)
{
    cv::Mat paper;
    PaperLevel(grey).convertTo(paper, CV_32F);
    cv::Mat level;
    grey.convertTo(level, CV_32F);
    cv::Mat share = level / cv::max(paper, kDarkestPaper);
    // Saturating: below the ink's share black, above the paper's white.
    share.convertTo(grey, CV_8U, kFullScale / (kPaperShare - kInkShare),
                    -kInkShare * kFullScale / (kPaperShare - kInkShare));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ScannerEncodeBlackWhiteImage(
    const unsigned char* picture, size_t size, const char* extension, ScannerImageSink sink, void* context)
{
    // OpenCV would spread each step over a pool of threads of its own, in the program's
    // process, for a picture made once a recognition; it keeps to the caller's thread, as
    // in the page module.
    static const bool kOneThread = (cv::setNumThreads(1), true);
    static_cast<void>(kOneThread);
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
