#pragma once
// Reads a JPEG file back with libjpeg's decompression interface, so that the tests judge
// the writer's files by what a decoder actually finds in them.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

struct SamplingFactors {
    int horizontal = 0;
    int vertical = 0;
    bool operator==(const SamplingFactors&) const = default;
};

struct DecodedJpeg {
    bool ok = false;
    QString error;  // the decoder's message when !ok

    // Frame and coding
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartInterval = 0;
    int colourSpace = 0;  // J_COLOR_SPACE of the file
    QList<SamplingFactors> sampling;

    // JFIF header
    bool jfif = false;
    int densityUnit = -1;
    int xDensity = 0;
    int yDensity = 0;

    // Tables, in natural (row-major) order for the quantisation table. Huffman counts are
    // the number of codes of each length 1..16.
    std::array<int, 64> luminanceQuant{};
    std::array<std::array<int, 16>, 2> dcCodeCounts{};  // [0] luminance, [1] chrominance
    std::array<std::array<int, 16>, 2> acCodeCounts{};

    // Pixels, top row first: red-green-blue, or one byte each for a greyscale file.
    int width = 0;
    int height = 0;
    int components = 0;
    QByteArray pixels;

    const unsigned char* pixel(int x, int y) const
    {
        return reinterpret_cast<const unsigned char*>(pixels.constData()) +
               (qsizetype(y) * width + x) * components;
    }
};

DecodedJpeg DecodeJpeg(const QByteArray& file);
DecodedJpeg DecodeJpegFile(const QString& path);

// The marker codes (the byte after 0xFF) from SOI up to and including the first SOS.
QList<int> MarkersUpToScan(const QByteArray& file);
// The payload of the first segment with `marker`, without its length field.
QByteArray SegmentPayload(const QByteArray& file, int marker);
