#pragma once
// The pipeline's two elements of the program's own, registered in this process only: the
// transform stage, which hands every frame to a transform callback to change in place,
// and the grabber stage, which hands every frame to the frame grabber.

#include <gst/gst.h>

class CGrabberCallback;

namespace capture {

using TransformCallback = void (*)(void* image);

// Registers both element kinds once per process; later calls do nothing. False when
// they could not be registered.
bool RegisterCaptureElements();

inline constexpr char kTransformElement[] = "scannerframetransform";
inline constexpr char kGrabberElement[] = "scannerframegrabber";

// Both are set before the pipeline starts and stay while it runs. `element` must be of
// the kind named.
void SetTransformCallback(GstElement* element, TransformCallback callback);
void SetGrabberCallback(GstElement* element, CGrabberCallback* grabber);

}  // namespace capture
