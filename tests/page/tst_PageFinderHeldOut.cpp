// The page finder on the held-out part of its benchmark's unseen desks (photos drawn by a
// generator of their own, from seeds the finder was never tuned on): the mean overlap of
// found and true page, the cluttered desks' alone, and pages found where there is none, at
// the benchmark's 640 × 480. The goals are the benchmark's, less a margin for the pictures'
// noise; a rule of the finder dropped (the check that paper runs on beyond a side, say)
// falls well below them.

#include "DeskPhotos.h"

#include "page/PageFinder.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <iterator>
#include <optional>
#include <vector>

namespace {

using Corners = std::array<cv::Point2f, 4>;

// The benchmark's held-out part: its first seed, its desks in its order, its counts.
constexpr std::uint64_t kHeldOutFirstSeed = 900001;
constexpr pagebench::DeskLook kLooks[] = {pagebench::DeskLook::Dark, pagebench::DeskLook::Wood,
                                          pagebench::DeskLook::Grey, pagebench::DeskLook::Uneven,
                                          pagebench::DeskLook::Busy, pagebench::DeskLook::Cluttered};
constexpr int kPagesPerLook = 8;
constexpr int kClutteredPages = 24;
constexpr int kPhotosWithoutPage = 20;
const cv::Size kFrame(640, 480);
// The benchmark's goals are 0.97, 0.90 and one false page; its own run gives 0.974.
constexpr double kMeanIouAtLeast = 0.94;
constexpr double kClutteredIouAtLeast = 0.86;
constexpr int kMostFalsePages = 1;

double Area(const std::vector<cv::Point2f>& polygon)
{
    return polygon.size() < 3 ? 0 : cv::contourArea(polygon);
}

double Iou(const Corners& a, const Corners& b)
{
    std::vector<cv::Point2f> hullA, hullB, common;
    cv::convexHull(std::vector<cv::Point2f>(a.begin(), a.end()), hullA);
    cv::convexHull(std::vector<cv::Point2f>(b.begin(), b.end()), hullB);
    const double shared = cv::intersectConvexConvex(hullA, hullB, common) > 0 ? Area(common) : 0;
    const double joined = Area(hullA) + Area(hullB) - shared;
    return joined > 0 ? shared / joined : 0;
}

std::optional<Corners> Find(const cv::Mat& bgr)
{
    const std::optional<page::PageCorners> found =
        page::FindPage(bgr.data, bgr.cols, bgr.rows, int(bgr.step));
    if (!found)
        return std::nullopt;
    Corners corners;
    for (size_t i = 0; i < corners.size(); ++i)
        corners[i] = cv::Point2f(float((*found)[i].x()), float((*found)[i].y()));
    return corners;
}

}  // namespace

class TestPageFinderHeldOut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void heldOutDesksMeetTheBenchmarksGoals();
};

void TestPageFinderHeldOut::heldOutDesksMeetTheBenchmarksGoals()
{
    double iouSum = 0;
    int pages = 0;
    double clutteredSum = 0;
    int cluttered = 0;
    std::uint64_t seed = kHeldOutFirstSeed;
    for (const pagebench::DeskLook look : kLooks) {
        const bool isCluttered = look == pagebench::DeskLook::Cluttered;
        for (int i = 0; i < (isCluttered ? kClutteredPages : kPagesPerLook); ++i, ++seed) {
            const pagebench::DeskPhoto photo = pagebench::MakeDeskPhoto(seed, look, kFrame, true);
            const std::optional<Corners> found = Find(photo.photo);
            const double iou = found ? Iou(*found, photo.corners) : 0;
            iouSum += iou;
            ++pages;
            if (isCluttered) {
                clutteredSum += iou;
                ++cluttered;
            }
        }
        ++seed;  // the benchmark's large photo of this desk
    }
    int falsePages = 0;
    for (int i = 0; i < kPhotosWithoutPage; ++i, ++seed) {
        const pagebench::DeskLook look = kLooks[i % std::size(kLooks)];
        falsePages += Find(pagebench::MakeDeskPhoto(seed, look, kFrame, false).photo).has_value();
    }
    const double mean = iouSum / pages;
    const double clutteredMean = clutteredSum / cluttered;
    qInfo("held-out desks: mean IoU %.3f over %d pages, cluttered %.3f over %d, false pages %d of %d", mean,
          pages, clutteredMean, cluttered, falsePages, kPhotosWithoutPage);
    QVERIFY2(mean >= kMeanIouAtLeast, qPrintable(QString::number(mean)));
    QVERIFY2(clutteredMean >= kClutteredIouAtLeast, qPrintable(QString::number(clutteredMean)));
    QVERIFY(falsePages <= kMostFalsePages);
}

QTEST_GUILESS_MAIN(TestPageFinderHeldOut)
#include "tst_PageFinderHeldOut.moc"
