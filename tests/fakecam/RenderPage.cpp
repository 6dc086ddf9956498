// Draws the fake cameras' pages at build time: black text on off-white paper under light
// that falls off towards the corners, as a document camera sees a sheet. Writes packed RGB,
// top row first: the page camera's 640 × 480 picture to the first file named on the
// command line, the document camera's A4 page at its full size to the second.

#include "FakeCameraDocument.h"
#include "FakeCameraPicture.h"

#include <QFontMetricsF>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMargin = 28;
constexpr int kTop = 64;
constexpr int kEnglishPixels = 24;
constexpr int kChinesePixels = 30;
constexpr double kLineSpacing = 1.8;
constexpr const char* kFontFamily = "Noto Sans CJK SC";
// The lamp is above and left of the centre; the far corner gets this much less light.
constexpr double kCentreX = 0.42, kCentreY = 0.38, kFalloff = 0.22;

QColor ToColor(fakecam::Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

int DrawLines(QPainter& painter, const auto& lines, int pixels, int y)
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(pixels);
    painter.setFont(font);
    for (std::string_view line : lines) {
        y += static_cast<int>(pixels * kLineSpacing);
        painter.drawText(kMargin, y, QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    return y;
}

void Light(QImage& page, double falloff)
{
    const double reach = std::hypot(1.0 - kCentreX, 1.0 - kCentreY);
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const double d =
                std::hypot(double(x) / page.width() - kCentreX, double(y) / page.height() - kCentreY);
            const double light = 1.0 - falloff * (d / reach) * (d / reach);
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] =
                    static_cast<uchar>(std::clamp(std::lround(row[3 * x + c] * light), 0L, 255L));
        }
    }
}

QImage CameraPage()
{
    QImage page(fakecam::kWidth, fakecam::kHeight, QImage::Format_RGB888);
    page.fill(ToColor(fakecam::kPaper));
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(ToColor(fakecam::kInk));
        int y = DrawLines(painter, fakecam::kPageEnglish, kEnglishPixels, kTop);
        DrawLines(painter, fakecam::kPageChinese, kChinesePixels, y + kEnglishPixels / 2);
    }
    Light(page, kFalloff);
    return page;
}

// The document page: single-spaced lines of 10.5 points at the page's scale, English, a
// blank line, Chinese, the block centred between top and bottom. A line wider than the
// text column fails the build rather than run off the page.
constexpr double kDocumentFalloff = 0.10;

bool DrawDocumentLines(QPainter& painter, const auto& lines, double& baseline)
{
    const double pixelsPerMm = fakecam::kDocumentHeight / fakecam::kA4HeightMm;
    const double left = fakecam::kDocumentSideMarginMm * pixelsPerMm;
    const double column = fakecam::kDocumentWidth - 2 * left;
    const QFontMetricsF metrics(painter.font());
    for (std::string_view line : lines) {
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        if (metrics.horizontalAdvance(text) > column) {
            std::fprintf(stderr, "line too wide for the page: %s\n", line.data());
            return false;
        }
        painter.drawText(QPointF(left, baseline), text);
        baseline += fakecam::kDocumentTextPixels * fakecam::kDocumentLinePitch;
    }
    return true;
}

QImage DocumentPage()
{
    QImage page(fakecam::kDocumentWidth, fakecam::kDocumentHeight, QImage::Format_RGB888);
    page.fill(ToColor(fakecam::kPaper));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(ToColor(fakecam::kInk));
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(int(fakecam::kDocumentTextPixels + 0.5));
    painter.setFont(font);
    const double pitch = fakecam::kDocumentTextPixels * fakecam::kDocumentLinePitch;
    const int lines = int(fakecam::kDocumentEnglish.size() + 1 + fakecam::kDocumentChinese.size());
    const QFontMetricsF metrics(font);
    double baseline = (fakecam::kDocumentHeight - lines * pitch) / 2 + metrics.ascent();
    const bool fits = DrawDocumentLines(painter, fakecam::kDocumentEnglish, baseline) &&
                      DrawDocumentLines(painter, fakecam::kDocumentChinese, baseline += pitch);
    painter.end();
    if (!fits)
        return {};
    Light(page, kDocumentFalloff);
    return page;
}

bool WriteRgb(const QImage& page, const char* path)
{
    QSaveFile out(QString::fromLocal8Bit(path));
    if (page.isNull() || !out.open(QIODevice::WriteOnly))
        return false;
    for (int y = 0; y < page.height(); ++y) {
        const qint64 bytes = qint64(page.width()) * 3;
        if (out.write(reinterpret_cast<const char*>(page.constScanLine(y)), bytes) != bytes)
            return false;
    }
    return out.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PAGE.rgb DOCUMENT.rgb\n", argv[0]);
        return 2;
    }
    return WriteRgb(CameraPage(), argv[1]) && WriteRgb(DocumentPage(), argv[2]) ? 0 : 1;
}
