#pragma once
// A 640 × 480 camera frame with the look of a photographed page, in the layouts the
// benchmarks compare.

#include <QString>
#include <QtGlobal>

#include <vector>

constexpr quint32 kStillWidth = 640;
constexpr quint32 kStillHeight = 480;
constexpr int kStillQuality = 75;

struct StillFrame {
    std::vector<unsigned char> padded;   // bottom-up blue-green-red, as the camera delivers it
    std::vector<unsigned char> rgbRows;  // the same pixels packed top-down red-green-blue
};

const StillFrame& PageFrame();

// Writes the frame as a binary PPM for cjpeg; false if the file can't be written.
bool WritePpm(const QString& path, const StillFrame& frame);
