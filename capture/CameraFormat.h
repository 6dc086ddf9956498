#pragma once
// What is asked of a camera: from the formats it offers, the frame size and rate to
// request and whether its frames come as JPEG. Without a chosen size it is the program's
// classic 640 × 480 at 15 frames a second; with one, raw frames when the camera gives them
// fast enough, else its JPEG frames, at the highest rate up to 30.

#include "capture/GstHandle.h"

#include <QList>
#include <QSize>

namespace capture {

// The size and rate asked of a camera when nothing is chosen.
constexpr int kDefaultFrameWidth = 640;
constexpr int kDefaultFrameHeight = 480;
constexpr int kDefaultFrameRate = 15;

// Raw frames are taken only at this rate or faster; no rate above the highest is asked for.
constexpr int kLowestRawFrameRate = 15;
constexpr int kHighestFrameRate = 30;

struct CameraFormat {
    CapsHandle caps;    // the request for the camera's capsfilter; never null
    bool jpeg = false;  // the frames come as JPEG and need decoding
    QSize size;         // the frame size asked for; empty when the camera keeps its own formats
};

// Every frame size in `offered`, largest (by pixels) first, each once whatever its formats
// and rates. A range of sizes counts as its largest.
QList<QSize> OfferedFrameSizes(const GstCaps* offered);

// The format to ask for. `chosen` empty, or a size the camera does not offer: 640 × 480 at
// 15/1 when offered (raw before JPEG), else the chosen-size rule at 640 × 480 when offered
// at another rate, else at the camera's largest size. A camera that tells nothing of its
// formats keeps them.
CameraFormat ChooseCameraFormat(const GstCaps* offered, QSize chosen);

}  // namespace capture
