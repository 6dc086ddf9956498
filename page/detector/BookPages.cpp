/*
 * Finds pages by their lines of print and straightens curled ones, through three C entries that
 * share one course. Each checks the caller's arguments, wraps the pixels as a matrix and has the
 * lines of print laid out at a reduced working size. The two finders turn the layout into boxes,
 * test these against the full picture for paper, and write corners in the picture's own pixels.
 * The flattener fits a sheet model to the layout instead, and asks the caller for room only once
 * the result's size is known. No state is kept here between calls, and an OpenCV exception becomes
 * the answer 0.
 */
#include "BookPages.h"

#include "ModulePictures.h"
#include "PageTurn.h"
#include "PaperColour.h"
#include "PrintBlocks.h"
#include "SheetModel.h"
#include "SpineShadow.h"
#include "TextLines.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// Enough to tell a book's lines and their gaps apart, small enough for a frame's time.
constexpr int kLayoutSide = 1000;
// The flattening fits its sheet to the lines' middles: finer, for straighter lines.
constexpr int kFlattenSide = 1400;

// A working rectangle in the picture's pixels.
cv::Rect InPicture(const cv::Rect& box, double scale)
{
    // `scale` is working pixels per picture pixel, so dividing leads back to the picture. Both
    // corners are cut towards zero: at scale 0.3 an edge at 200 is 666.67 and lands on 666, where
    // ToCorners rounds it to 667.
    return cv::Rect(cv::Point(int(box.x / scale), int(box.y / scale)),
                    cv::Point(int(box.br().x / scale), int(box.br().y / scale)));
}

// A working rectangle as the corners of the picture's page, clockwise from top-left, on
// whole pixels: straightening such a rectangle copies the picture's pixels as they are.
void ToCorners(const cv::Rect& box, double scale, double* corners)
{
    const double left = std::round(box.x / scale), top = std::round(box.y / scale);
    const double right = std::round(box.br().x / scale), bottom = std::round(box.br().y / scale);
    const double xs[4] = {left, right, right, left};
    const double ys[4] = {top, top, bottom, bottom};
    // x and y alternate, so a page takes eight numbers: corners[2] and corners[3] are its right
    // and top.
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = xs[i];
        corners[2 * i + 1] = ys[i];
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ScannerFindTextPage(const unsigned char* bgr, int width,
                                                                          int height, int stride,
                                                                          double corners[8])
{
    if (!pagedetector::IsUsablePicture(bgr, width, height, stride) || !corners)
        return 0;
    pagedetector::KeepOpenCvToTheCallersThread();
    // Exceptions must not cross the C boundary. `corners` is written last, so an answer of 0
    // leaves the caller's array untouched.
    try {
        const cv::Mat picture = pagedetector::WrapPicture(bgr, width, height, stride);
        const pagedetector::OrientedLayout oriented =
            pagedetector::FindOrientedLines(pagedetector::GreyOf(picture), kLayoutSide);
        const pagedetector::TextLayout& layout = oriented.layout;
        std::optional<cv::Rect> page = pagedetector::FindPrintPageIn(layout);
        if (!page || page->empty())
            return 0;
        // The box was found in the turned layout, while `picture` still lies as it came: turn the
        // box back before it is scaled or compared with the pixels.
        if (oriented.turned)
            page = pagedetector::UnturnedRect(*page, layout.size);
        if (!pagedetector::LooksLikePaper(picture, InPicture(*page, layout.scale)))
            return 0;
        ToCorners(*page, layout.scale, corners);
        return 1;
    } catch (const cv::Exception&) {
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) int ScannerFindSpread(const unsigned char* bgr, int width,
                                                                        int height, int stride,
                                                                        double pages[16])
{
    if (!pagedetector::IsUsablePicture(bgr, width, height, stride) || !pages)
        return 0;
    pagedetector::KeepOpenCvToTheCallersThread();
    try {
        const cv::Mat picture = pagedetector::WrapPicture(bgr, width, height, stride);
        const pagedetector::TextLayout layout =
            pagedetector::FindTextLines(pagedetector::GreyOf(picture), kLayoutSide);
        const std::optional<pagedetector::Spread> spread = pagedetector::FindSpreadIn(layout);
        // The order matters: the spread is known to exist before it is read. One page that fails
        // rejects both.
        if (!spread || spread->left.empty() || spread->right.empty() ||
            !pagedetector::LooksLikePaper(picture, InPicture(spread->left, layout.scale)) ||
            !pagedetector::LooksLikePaper(picture, InPicture(spread->right, layout.scale)))
            return 0;
        ToCorners(spread->left, layout.scale, pages);
        // The left page fills pages[0] to pages[7], the right one starts at pages[8].
        ToCorners(spread->right, layout.scale, pages + 8);
        return 1;
    } catch (const cv::Exception&) {
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) int ScannerFlattenPage(const unsigned char* picture,
                                                                         int width, int height, int stride,
                                                                         ScannerPictureRoom room,
                                                                         void* context)
{
    if (!pagedetector::IsUsablePicture(picture, width, height, stride) || !room)
        return 0;
    pagedetector::KeepOpenCvToTheCallersThread();
    try {
        const cv::Mat page = pagedetector::WrapPicture(picture, width, height, stride);
        const pagedetector::OrientedLayout oriented =
            pagedetector::FindOrientedLines(pagedetector::GreyOf(page), kFlattenSide);
        const std::optional<pagedetector::CSheetModel> model =
            pagedetector::CSheetModel::Fit(oriented.layout);
        // Leaving here means `room` is never called for a page that stays as it is.
        if (!model)
            return 0;
        // A page turned a quarter is flattened turned, and turned back: it keeps the way it lies.
        const cv::Mat source = oriented.turned ? pagedetector::TurnedClockwise(page) : page;
        cv::Mat flat;
        model->Apply(source, flat);
        pagedetector::EvenOutPaperLight(flat);
        // Turn back before asking for room, since this swaps the sides: 1400 by 1000 becomes 1000
        // by 1400.
        if (oriented.turned)
            flat = pagedetector::TurnedBack(flat);
        int flatStride = 0;
        unsigned char* pixels = room(context, flat.cols, flat.rows, &flatStride);
        // The room's answer passes the same check as the caller's picture before anything is
        // written to it.
        if (!pagedetector::IsUsablePicture(pixels, flat.cols, flat.rows, flatStride))
            return 0;
        // The temporary matrix only wraps the room's pixels. Its size and type must match `flat`,
        // or copyTo would allocate a buffer of its own and the room would stay unfilled.
        flat.copyTo(cv::Mat(flat.rows, flat.cols, CV_8UC3, pixels, static_cast<size_t>(flatStride)));
        return 1;
    } catch (const cv::Exception&) {
        return 0;
    }
}
