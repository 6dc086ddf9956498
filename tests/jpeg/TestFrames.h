#pragma once
// Frames and rows as the camera and the writer lay them out, built independently of the
// writer's own helpers.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

struct Rgb {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

// A row of a 24-bit bitmap: three bytes a pixel, rounded up to a multiple of four.
inline quint32 BitmapStride(quint32 width)
{
    return (width * 3 + 3) / 4 * 4;
}

// A bottom-up, blue-green-red frame with padded rows; `colourOfRow(y)` is the colour of
// picture row y counted from the top. Padding bytes hold `padding`, so a writer that reads
// them shows it. The vector is exactly stride × height bytes, so a memory checker catches
// any read past the frame.
inline std::vector<unsigned char> PaddedFrame(quint32 width, quint32 height,
                                              const std::function<Rgb(quint32)>& colourOfRow,
                                              unsigned char padding = 0xEE)
{
    const quint32 stride = BitmapStride(width);
    std::vector<unsigned char> frame(std::size_t(stride) * height, padding);
    for (quint32 memoryRow = 0; memoryRow < height; ++memoryRow) {
        const Rgb colour = colourOfRow(height - 1 - memoryRow);
        unsigned char* row = frame.data() + std::size_t(memoryRow) * stride;
        for (quint32 x = 0; x < width; ++x) {
            row[x * 3 + 0] = colour.blue;
            row[x * 3 + 1] = colour.green;
            row[x * 3 + 2] = colour.red;
        }
    }
    return frame;
}

// Packed, top-down red-green-blue rows of one colour.
inline std::vector<unsigned char> FlatRgbRows(quint32 width, quint32 height, Rgb colour)
{
    std::vector<unsigned char> rows(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        rows[i] = colour.red;
        rows[i + 1] = colour.green;
        rows[i + 2] = colour.blue;
    }
    return rows;
}

// Whether any descriptor of this process still refers to `path`.
inline bool IsOpenInThisProcess(const QString& path)
{
    const QString target =
        QFileInfo(path).canonicalFilePath().isEmpty() ? path : QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(entry)) == target)
            return true;
    }
    return false;
}
