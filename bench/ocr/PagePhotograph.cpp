/*
 * Turns a drawn page into the JPEG bytes of a simulated photograph: the sheet is warped onto a
 * desk-coloured frame, dimmed by a lamp, blurred, given noise and encoded. One generator, seeded
 * from the look, supplies the corner shifts and then the lamp's corner, so adding or reordering
 * draws changes the picture a seed gives.
 */
#include "PagePhotograph.h"

#include <QRandomGenerator>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

const cv::Size kFrame(3264, 2448);
constexpr double kDeskShare = 0.03;
const cv::Scalar kDesk(120, 130, 140);  // BGR

cv::Mat MatOf(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    // The Mat only borrows the pixels of `rgb`, which dies on return, hence the clone.
    return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                   rgb.bytesPerLine())
        .clone();
}

double Jitter(QRandomGenerator& random, double amount)
{
    return (random.generateDouble() * 2 - 1) * amount;
}

}  // namespace

QByteArray PhotographSheet(const QImage& sheet, const CPhotoLook& look)
{
    QRandomGenerator random(look.seed);
    const cv::Mat page = MatOf(sheet);
    const double height = kFrame.height * (1 - 2 * kDeskShare);
    const double width = height * page.cols / page.rows;
    const double left = (kFrame.width - width) / 2;
    const double top = kFrame.height * kDeskShare;
    const double dx = look.slant * width;
    const double dy = look.slant * height;
    const std::vector<cv::Point2f> from{
        {0, 0}, {float(page.cols), 0}, {float(page.cols), float(page.rows)}, {0, float(page.rows)}};
    // Braced lists evaluate left to right, which fixes the order of the draws. At slant 0.03, dy
    // is 69, so corners move at most 35 pixels vertically, within the 73-pixel margin.
    const std::vector<cv::Point2f> to{
        {float(left + Jitter(random, dx)), float(top + Jitter(random, dy) / 2)},
        {float(left + width + Jitter(random, dx)), float(top + Jitter(random, dy) / 2)},
        {float(left + width + Jitter(random, dx)), float(top + height - std::abs(Jitter(random, dy)) / 2)},
        {float(left + Jitter(random, dx)), float(top + height - std::abs(Jitter(random, dy)) / 2)}};
    cv::Mat frame(kFrame, CV_8UC3, kDesk);
    // The transparent border keeps the desk colour around the sheet.
    cv::warpPerspective(page, frame, cv::getPerspectiveTransform(from, to), kFrame, cv::INTER_AREA,
                        cv::BORDER_TRANSPARENT);

    // The lamp stands off one corner: the light falls off with the distance from it.
    cv::Mat light(kFrame, CV_32FC1);
    const double lampX = random.bounded(2) ? 0.0 : kFrame.width;
    const double lampY = random.bounded(2) ? 0.0 : kFrame.height;
    // The diagonal is 4080 pixels: at falloff 0.35 the light runs from 1 at the lamp to about 0.65
    // opposite.
    const double reach = std::hypot(kFrame.width, kFrame.height);
    for (int y = 0; y < kFrame.height; ++y) {
        float* row = light.ptr<float>(y);
        for (int x = 0; x < kFrame.width; ++x)
            row[x] = float(1 - look.falloff * std::hypot(x - lampX, y - lampY) / reach);
    }
    cv::Mat lit;
    frame.convertTo(lit, CV_32FC3);
    std::vector<cv::Mat> channels;
    cv::split(lit, channels);
    for (cv::Mat& channel : channels)
        channel = channel.mul(light);
    cv::merge(channels, lit);
    cv::GaussianBlur(lit, lit, cv::Size(), look.blurSigma);
    cv::Mat noise(kFrame, CV_32FC3);
    // randn uses OpenCV's own generator, so that needs seeding too.
    cv::theRNG().state = look.seed;
    cv::randn(noise, 0, look.noiseSigma);
    lit += noise;
    cv::Mat photo;
    // Rounds and clips to 0..255, so noise cannot wrap around.
    lit.convertTo(photo, CV_8UC3);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", photo, jpeg, {cv::IMWRITE_JPEG_QUALITY, look.jpegQuality});
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
}
