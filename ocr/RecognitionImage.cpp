#include "ocr/RecognitionImage.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>

namespace {

constexpr uchar kThreshold = 128;
constexpr uchar kWhite = 255;
constexpr uchar kBlack = 0;

std::string FileName(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void MakeBlackAndWhite(cv::Mat& grey)
{
    // Every byte of the pixel data, row padding included; a loaded image has none.
    std::transform(grey.datastart, grey.dataend, grey.data,
                   [](uchar value) { return value > kThreshold ? kWhite : kBlack; });
}

}  // namespace

RecognitionImageResult MakeRecognitionImage(const QString& picture, const QString& tempImage)
{
    QFile::remove(tempImage);
    if (QFile::exists(tempImage))
        return RecognitionImageResult::NotWritten;
    try {
        cv::Mat grey = cv::imread(FileName(picture), cv::IMREAD_GRAYSCALE);
        if (grey.empty())
            return RecognitionImageResult::PictureUnreadable;
        MakeBlackAndWhite(grey);
        if (!cv::imwrite(FileName(tempImage), grey))
            return RecognitionImageResult::NotWritten;
    } catch (const cv::Exception&) {
        // OpenCV reports some failures (a folder that can't be written, a codec's fault)
        // by exception; here they are results like the others.
        QFile::remove(tempImage);
        return RecognitionImageResult::NotWritten;
    }
    return RecognitionImageResult::Written;
}
