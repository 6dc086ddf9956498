#include "capture/CaptureElements.h"

#include "capture/FrameHandoff.h"
#include "capture/GrabberCallback.h"

#include <gst/base/gstbasetransform.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

// GObject's type macros are C; their expansions need a few casts in C++.

namespace {

const char kFrameCaps[] = "video/x-raw, format=(string)BGR";

GstCaps* FrameCaps()
{
    return gst_caps_from_string(kFrameCaps);
}

void AddFramePads(GstElementClass* elementClass)
{
    GstCaps* caps = FrameCaps();
    gst_element_class_add_pad_template(elementClass,
                                       gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(elementClass,
                                       gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
}

// --- The transform stage: a video filter that changes each frame in place.

struct FrameTransform {
    GstVideoFilter parent;
    std::atomic<capture::TransformCallback> callback;
};
struct FrameTransformClass {
    GstVideoFilterClass parent;
};

GType FrameTransformType();

GstFlowReturn TransformFrameInPlace(GstVideoFilter* filter, GstVideoFrame* frame)
{
    auto* self = reinterpret_cast<FrameTransform*>(filter);
    if (const capture::TransformCallback callback = self->callback.load()) {
        // The pipeline's frames lie top row first; the callback is shown them bottom row
        // first, from the last row up, without moving a byte.
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
        capture::CFrameHeader header;
        header.width = GST_VIDEO_FRAME_WIDTH(frame);
        header.height = GST_VIDEO_FRAME_HEIGHT(frame);
        header.imageData = static_cast<unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)) +
                           std::ptrdiff_t(std::max(header.height - 1, 0)) * stride;
        header.widthStep = -stride;
        capture::FrameMemoryAcquired(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
        callback(&header);
    }
    return GST_FLOW_OK;
}

void FrameTransformClassInit(gpointer klass, gpointer)
{
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Frame transform", "Filter/Effect/Video",
                                          "Hands each frame to the program's transform callback", "scanner");
    AddFramePads(elementClass);
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = TransformFrameInPlace;
}

void FrameTransformInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<FrameTransform*>(instance);
    new (&self->callback) std::atomic<capture::TransformCallback>(nullptr);
}

GType FrameTransformType()
{
    static const GType type = g_type_register_static_simple(
        GST_TYPE_VIDEO_FILTER, "ScannerFrameTransform", sizeof(FrameTransformClass), FrameTransformClassInit,
        sizeof(FrameTransform), FrameTransformInit, GTypeFlags(0));
    return type;
}

// --- The grabber stage: passes frames on untouched and shows each to the frame grabber.

struct FrameGrabber {
    GstBaseTransform parent;
    std::atomic<CGrabberCallback*> grabber;
};
struct FrameGrabberClass {
    GstBaseTransformClass parent;
};

GstFlowReturn GrabFrame(GstBaseTransform* transform, GstBuffer* buffer)
{
    auto* self = reinterpret_cast<FrameGrabber*>(transform);
    CGrabberCallback* grabber = self->grabber.load();
    if (!grabber)
        return GST_FLOW_OK;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        grabber->BufferCB(0.0, nullptr, 0);
        return GST_FLOW_OK;
    }
    const double time = GST_BUFFER_PTS_IS_VALID(buffer) ? double(GST_BUFFER_PTS(buffer)) / GST_SECOND : 0.0;
    const gsize size = map.size > gsize(G_MAXINT32) ? gsize(G_MAXINT32) : map.size;
    grabber->BufferCB(time, map.data, qint32(size));
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

void FrameGrabberClassInit(gpointer klass, gpointer)
{
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Frame grabber", "Filter/Video",
                                          "Shows each frame to the program's frame grabber", "scanner");
    AddFramePads(elementClass);
    auto* transformClass = GST_BASE_TRANSFORM_CLASS(klass);
    transformClass->transform_ip = GrabFrame;
    transformClass->transform_ip_on_passthrough = TRUE;
    transformClass->passthrough_on_same_caps = TRUE;
}

void FrameGrabberInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<FrameGrabber*>(instance);
    new (&self->grabber) std::atomic<CGrabberCallback*>(nullptr);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(instance), TRUE);
}

GType FrameGrabberType()
{
    static const GType type = g_type_register_static_simple(
        GST_TYPE_BASE_TRANSFORM, "ScannerFrameGrabber", sizeof(FrameGrabberClass), FrameGrabberClassInit,
        sizeof(FrameGrabber), FrameGrabberInit, GTypeFlags(0));
    return type;
}

}  // namespace

namespace capture {

bool RegisterCaptureElements()
{
    // gst_element_register without a plugin keeps the features in this process only.
    static const bool registered =
        gst_element_register(nullptr, kTransformElement, GST_RANK_NONE, FrameTransformType()) &&
        gst_element_register(nullptr, kGrabberElement, GST_RANK_NONE, FrameGrabberType());
    return registered;
}

void SetTransformCallback(GstElement* element, TransformCallback callback)
{
    if (element && G_TYPE_CHECK_INSTANCE_TYPE(element, FrameTransformType()))
        reinterpret_cast<FrameTransform*>(element)->callback.store(callback);
}

void SetGrabberCallback(GstElement* element, CGrabberCallback* grabber)
{
    if (element && G_TYPE_CHECK_INSTANCE_TYPE(element, FrameGrabberType()))
        reinterpret_cast<FrameGrabber*>(element)->grabber.store(grabber);
}

}  // namespace capture
