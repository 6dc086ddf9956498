/*
 * Synthesises one page-like picture and stores it in two layouts at once, padded bottom-up
 * blue-green-red and packed top-down red-green-blue, so that both hold the same pixels. PageFrame
 * builds it on first use and hands out that one copy from then on. WritePpm saves the packed
 * layout, whose byte order is already that of a binary PPM.
 */
#include "StillFrame.h"

#include <QFile>

#include <algorithm>
#include <random>

namespace {

// Paper lit unevenly, lines of dark "text" strokes, and a little sensor noise: a
// photographed page compresses neither like a flat field nor like pure noise.
unsigned char PageLevel(quint32 x, quint32 y, std::mt19937& random)
{
    // Falls by one level every 40 pixels along x + y, from 232 at the top left to 205 at the
    // bottom right.
    const int paper = 232 - int((x + y) / 40);
    const bool textLine = (y % 24) >= 8 && (y % 24) < 20 && x > 40 && x < 600;
    // Four columns in every eleven are dark, and the 13 shifts the pattern from one text line to
    // the next.
    const bool stroke = textLine && ((x * 7 + (y / 24) * 13) % 11) < 4;
    const int noise = int(random() % 9) - 4;
    return static_cast<unsigned char>(std::clamp((stroke ? 40 : paper) + noise, 0, 255));
}

StillFrame MakePageFrame()
{
    StillFrame frame;
    const quint32 rowBytes = kStillWidth * 3;
    // Rounds up to a multiple of four: 1920 stays 1920, while 1923 would become 1924.
    const quint32 stride = (rowBytes + 3) / 4 * 4;
    frame.padded.assign(std::size_t(stride) * kStillHeight, 0);
    frame.rgbRows.assign(std::size_t(rowBytes) * kStillHeight, 0);
    // The fixed seed, with one draw per pixel in row order, gives the same picture on every run.
    std::mt19937 random(1);
    for (quint32 y = 0; y < kStillHeight; ++y) {
        unsigned char* rgb = frame.rgbRows.data() + std::size_t(y) * rowBytes;
        // Row 0 of the picture lands in the last padded row, 479.
        unsigned char* bgr = frame.padded.data() + std::size_t(kStillHeight - 1 - y) * stride;
        for (quint32 x = 0; x < kStillWidth; ++x) {
            const unsigned char level = PageLevel(x, y, random);
            // A slightly warm paper tint, so that the three channels differ.
            const unsigned char red = level;
            // The fraction is cut off: level 232 gives green 225 and blue 208.
            const unsigned char green = static_cast<unsigned char>(level * 0.97);
            const unsigned char blue = static_cast<unsigned char>(level * 0.90);
            rgb[x * 3] = red;
            rgb[x * 3 + 1] = green;
            rgb[x * 3 + 2] = blue;
            bgr[x * 3] = blue;
            bgr[x * 3 + 1] = green;
            bgr[x * 3 + 2] = red;
        }
    }
    return frame;
}

}  // namespace

const StillFrame& PageFrame()
{
    static const StillFrame frame = MakePageFrame();
    return frame;
}

bool WritePpm(const QString& path, const StillFrame& frame)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray header = QByteArrayLiteral("P6\n") + QByteArray::number(kStillWidth) + ' ' +
                              QByteArray::number(kStillHeight) + QByteArrayLiteral("\n255\n");
    const auto* pixels = reinterpret_cast<const char*>(frame.rgbRows.data());
    // A short write of either part counts as failure.
    return file.write(header) == header.size() &&
           file.write(pixels, qint64(frame.rgbRows.size())) == qint64(frame.rgbRows.size());
}
