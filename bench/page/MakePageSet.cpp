// Writes the page benchmark's set at build time: photos of pages on desks as JPEG stills,
// the flat pages they were made from, and `truth.txt`, one photo a line:
//   photo desk flat x0 y0 x1 y1 x2 y2 x3 y3   (a page: its flat page and true corners)
//   photo desk -                              (no whole page: none, or one cut off by the frame)
// Usage: make-page-set OUTPUT-FOLDER FAKE-CAMERA-PAGE.rgb
#include "PageScenes.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using pagebench::MakeScene;
using pagebench::PageLie;

constexpr int kPagesPerDesk = 22;
constexpr int kEmptyDesksPerDesk = 2;
constexpr int kCutOffPagesPerDesk = 2;
constexpr int kStillQuality = 92;
const pagebench::Desk kDesks[] = {pagebench::Desk::Plain, pagebench::Desk::Wood, pagebench::Desk::Dark,
                                  pagebench::Desk::Cluttered};

// The fake camera's picture: packed RGB, 640 × 480, top row first; as BGR.
cv::Mat ReadFakeCameraPage(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    cv::Mat rgb(pagebench::kPhotoHeight, pagebench::kPhotoWidth, CV_8UC3);
    if (!in.read(reinterpret_cast<char*>(rgb.data), std::streamsize(rgb.total() * 3)))
        return cv::Mat();
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

class SetWriter {
public:
    explicit SetWriter(std::string folder) : m_folder(std::move(folder)), m_truth(m_folder + "/truth.txt") {}

    bool Write(const pagebench::Scene& scene, const std::string& name)
    {
        const std::string photo = name + "-photo.jpg";
        if (!cv::imwrite(m_folder + "/" + photo, scene.photo, {cv::IMWRITE_JPEG_QUALITY, kStillQuality}))
            return false;
        m_truth << photo << ' ' << pagebench::DeskName(scene.desk) << ' ';
        if (scene.flatPage.empty()) {
            m_truth << "-\n";
            return bool(m_truth);
        }
        const std::string flat = name + "-flat.png";
        if (!cv::imwrite(m_folder + "/" + flat, scene.flatPage))
            return false;
        m_truth << flat;
        for (const cv::Point2f& corner : scene.corners)
            m_truth << ' ' << corner.x << ' ' << corner.y;
        m_truth << '\n';
        return bool(m_truth);
    }

    bool WriteFrame(const cv::Mat& frame, const std::string& name)
    {
        const std::string photo = name + "-photo.jpg";
        m_truth << photo << " frame -\n";
        return cv::imwrite(m_folder + "/" + photo, frame, {cv::IMWRITE_JPEG_QUALITY, kStillQuality}) &&
               m_truth;
    }

private:
    std::string m_folder;
    std::ofstream m_truth;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER FAKE-CAMERA-PAGE.rgb\n", argv[0]);
        return 2;
    }
    const cv::Mat fakeCameraPage = ReadFakeCameraPage(argv[2]);
    if (fakeCameraPage.empty()) {
        std::fprintf(stderr, "%s: can't read the fake camera's page %s\n", argv[0], argv[2]);
        return 1;
    }
    SetWriter set(argv[1]);
    bool written = true;
    for (const pagebench::Desk desk : kDesks) {
        const std::string kind = pagebench::DeskName(desk);
        for (int i = 0; i < kPagesPerDesk; ++i)
            written &= set.Write(MakeScene(desk, i, PageLie::Whole), kind + "-" + std::to_string(i));
        for (int i = 0; i < kEmptyDesksPerDesk; ++i)
            written &= set.Write(MakeScene(desk, i, PageLie::None), kind + "-empty-" + std::to_string(i));
        for (int i = 0; i < kCutOffPagesPerDesk; ++i)
            written &= set.Write(MakeScene(desk, i, PageLie::CutOff), kind + "-cut-" + std::to_string(i));
        // The fake camera's page, laid on this desk like a printed one.
        written &=
            set.Write(MakeScene(desk, kPagesPerDesk, PageLie::Whole, fakeCameraPage), kind + "-fakecam");
    }
    // The fake camera's own frame: the page fills it, so no whole page lies in it.
    written &= set.WriteFrame(fakeCameraPage, "fakecam-frame");
    if (!written) {
        std::fprintf(stderr, "%s: can't write the set into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
