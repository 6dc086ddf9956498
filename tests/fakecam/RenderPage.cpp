// Draws the page camera's picture at build time: black text on off-white paper under light
// that falls off towards the corners, as a document camera sees a sheet. Writes packed RGB,
// 640 × 480, top row first, to the file named on the command line.

#include "FakeCameraPicture.h"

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

void Light(QImage& page)
{
    const double reach = std::hypot(1.0 - kCentreX, 1.0 - kCentreY);
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const double d =
                std::hypot(double(x) / page.width() - kCentreX, double(y) / page.height() - kCentreY);
            const double light = 1.0 - kFalloff * (d / reach) * (d / reach);
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] =
                    static_cast<uchar>(std::clamp(std::lround(row[3 * x + c] * light), 0L, 255L));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.rgb\n", argv[0]);
        return 2;
    }
    QImage page(fakecam::kWidth, fakecam::kHeight, QImage::Format_RGB888);
    page.fill(ToColor(fakecam::kPaper));
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(ToColor(fakecam::kInk));
        int y = DrawLines(painter, fakecam::kPageEnglish, kEnglishPixels, kTop);
        DrawLines(painter, fakecam::kPageChinese, kChinesePixels, y + kEnglishPixels / 2);
    }
    Light(page);

    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    for (int y = 0; y < page.height(); ++y) {
        const qint64 bytes = qint64(page.width()) * 3;
        if (out.write(reinterpret_cast<const char*>(page.constScanLine(y)), bytes) != bytes)
            return 1;
    }
    return out.commit() ? 0 : 1;
}
