#pragma once
// The pipeline's elements of the program's own, registered in this process only: the
// transform stage, which hands every frame to a transform callback to change in place,
// the grabber stage, which hands every frame to the frame grabber, and the live view's
// decoder of JPEG frames.

#include <gst/gst.h>

class CGrabberCallback;

namespace capture {

using TransformCallback = void (*)(void* image);

// Registers both element kinds once per process; later calls do nothing. False when
// they could not be registered.
bool RegisterCaptureElements();

inline constexpr char kTransformElement[] = "scannerframetransform";
inline constexpr char kGrabberElement[] = "scannerframegrabber";
// Decodes a camera's JPEG frames for the live view at a reduced size (capture/JpegFrames.h).
inline constexpr char kJpegPreviewElement[] = "scannerjpegpreview";

// Both are set before the pipeline starts and stay while it runs. `element` must be of
// the kind named.
void SetTransformCallback(GstElement* element, TransformCallback callback);
void SetGrabberCallback(GstElement* element, CGrabberCallback* grabber);

}  // namespace capture
