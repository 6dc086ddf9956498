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
// A pixel is ink when it is darker than this share of the paper's level around it. The
// middle between ink and paper erased the thin horizontal strokes of Song-style
// characters, which a camera's blur leaves a light grey; paper with the camera's noise
// and JPEG's ripples stays above it.
constexpr double kInkBelowPaper = 0.8;
// Pictures up to a camera's full size (3264 × 2448) are enlarged this many times before
// the threshold: the recognition program reads the edges of a character's strokes, which
// a threshold at the picture's own pixels makes ragged at the size a camera shows 10 pt
// characters (some 28 pixels). A scan at 300 dpi needs it not.
constexpr int kEnlargedUpTo = 3300;
constexpr double kEnlargement = 2;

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

// Black where the picture is darker than the paper around it by the ink's share, white
// elsewhere: a lamp's fall-off or a shadow moves the threshold with the paper's level. A
// picture of a camera's size is made twice as large first, so that the edges of its
// strokes fall between its pixels, as the grey still shows them.
void MakeBlackAndWhite(cv::Mat& grey)
{
    // One byte a pixel throughout: an enlarged full-size still is 32 million of them.
    cv::Mat paper = PaperLevel(grey);
    paper.convertTo(paper, CV_8U, kInkBelowPaper);
    if (std::max(grey.cols, grey.rows) <= kEnlargedUpTo) {
        cv::resize(grey, grey, cv::Size(), kEnlargement, kEnlargement, cv::INTER_CUBIC);
        cv::resize(paper, paper, grey.size(), 0, 0, cv::INTER_LINEAR);
    }
    cv::compare(grey, paper, grey, cv::CMP_GT);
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
