#pragma once
// What every entry of the module does with the pictures it is handed, and how its OpenCV
// work shares the machine with the program's other threads.

#include <opencv2/core.hpp>

namespace pagedetector {

// A picture of `height` rows of `width` three-byte pixels, `stride` bytes apart.
bool IsUsablePicture(const unsigned char* pixels, int width, int height, int stride);

// The caller's pixels seen as a matrix, without a copy.
cv::Mat WrapPicture(const unsigned char* pixels, int width, int height, int stride);

// OpenCV spreads each step over every core by default. The finder runs once a frame on
// auto-capture's worker while the camera streams and the window paints, and its 500 px
// working picture gains little from more threads, so OpenCV keeps to the caller's thread
// and leaves the other cores to the streaming and GUI threads. Set once, on first use.
void KeepOpenCvToTheCallersThread();

}  // namespace pagedetector
