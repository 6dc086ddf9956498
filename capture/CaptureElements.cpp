/*
 * Defines three GStreamer elements and registers them by name, which has to happen before a
 * pipeline can create them. The JPEG decoder pushes a small BGR picture with the camera's
 * compressed buffer attached; the grabber looks for that attachment and shows the picture and the
 * JPEG together to its callback object. The transform stage lends each frame to a plain function
 * that may change its pixels. Both callbacks are atomic pointers, set from outside and read once a
 * frame on the streaming thread; while one is null, its stage lets frames through untouched.
 */
#include "capture/CaptureElements.h"

#include "capture/FrameHandoff.h"
#include "capture/GrabberCallback.h"
#include "capture/JpegFrames.h"

#include <gst/base/gstbasetransform.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

// GObject's type macros are C; their expansions need a few casts in C++.

namespace {

const char kFrameCaps[] = "video/x-raw, format=(string)BGR";

// The caller owns the returned caps and must unref them.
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
    // The templates hold references of their own, so only this function's is given up here.
    gst_caps_unref(caps);
}

// --- The transform stage: a video filter that changes each frame in place.

struct FrameTransform {
    // GObject treats an instance as a C struct that begins with its parent's, so parent has to
    // stay the first member for the casts between the types to hold. The same goes for the class
    // structs and the other two elements.
    GstVideoFilter parent;
    std::atomic<capture::TransformCallback> callback;
};
struct FrameTransformClass {
    GstVideoFilterClass parent;
};

GType FrameTransformType();

// Runs for each frame, with the base class having mapped it for writing. The callback is loaded
// once into a local, so the pointer tested is the pointer called even if another thread stores a
// new one in between.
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
        // Points at the start of the last row, and the negative step then walks up through memory.
        // For 640 × 480 BGR with a stride of 1920, imageData is the base plus 479 × 1920 = 919680
        // bytes and widthStep is -1920, so row 479 as the callback counts lies at the base. The
        // max keeps a height of 0 from pointing before the block.
        header.imageData = static_cast<unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)) +
                           std::ptrdiff_t(std::max(header.height - 1, 0)) * stride;
        header.widthStep = -stride;
        // Given the start of the block, not imageData, which points into its last row.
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
    // GObject hands over zeroed raw memory and runs no C++ constructors, so the atomic is
    // constructed in place.
    new (&self->callback) std::atomic<capture::TransformCallback>(nullptr);
}

// The local static registers the type on the first call, and C++ lets only one thread do so. Later
// calls return the same id, which matters because a type name can be registered only once in a
// process.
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
    GstVideoInfo info;  // the negotiated frames; streaming thread only
};
struct FrameGrabberClass {
    GstBaseTransformClass parent;
};

// Lengths go to the callback as 32-bit signed numbers. A larger size becomes 2147483647 rather
// than wrapping to a negative one.
qint32 Clamped(gsize size)
{
    return qint32(size > gsize(G_MAXINT32) ? gsize(G_MAXINT32) : size);
}

// The camera's JPEG frame that a frame of the live view was decoded from, if any.
GstBuffer* CameraJpeg(GstBuffer* buffer)
{
    GstParentBufferMeta* meta = gst_buffer_get_parent_buffer_meta(buffer);
    return meta && meta->buffer && gst_buffer_get_size(meta->buffer) > 2 ? meta->buffer : nullptr;
}

// Keeps the size and row stride that GrabFrame reports with each frame. Caps that can't be parsed
// return FALSE, which refuses the negotiation.
gboolean GrabberSetCaps(GstBaseTransform* transform, GstCaps* incaps, GstCaps*)
{
    auto* self = reinterpret_cast<FrameGrabber*>(transform);
    return gst_video_info_from_caps(&self->info, incaps);
}

// Shows one frame to the grabber and returns GST_FLOW_OK on every path, so a frame that can't be
// mapped doesn't stop the stream. The mapping is for reading only, because in passthrough the
// buffer may be shared and must not be changed.
GstFlowReturn GrabFrame(GstBaseTransform* transform, GstBuffer* buffer)
{
    auto* self = reinterpret_cast<FrameGrabber*>(transform);
    CGrabberCallback* grabber = self->grabber.load();
    if (!grabber)
        return GST_FLOW_OK;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // A failed mapping is still reported, as a call with no data and length 0.
        grabber->BufferCB(0.0, nullptr, 0);
        return GST_FLOW_OK;
    }
    // Timestamps are in nanoseconds, so 1500000000 becomes 1.5 seconds; a buffer without one is
    // reported at 0.
    const double time = GST_BUFFER_PTS_IS_VALID(buffer) ? double(GST_BUFFER_PTS(buffer)) / GST_SECOND : 0.0;
    capture::CFrameView frame;
    frame.data = map.data;
    frame.length = Clamped(map.size);
    frame.width = GST_VIDEO_INFO_WIDTH(&self->info);
    frame.height = GST_VIDEO_INFO_HEIGHT(&self->info);
    frame.stride = GST_VIDEO_INFO_PLANE_STRIDE(&self->info, 0);
    GstMapInfo jpegMap;
    // Borrowed from the frame's meta, which holds the reference, so it is unmapped below but not
    // unreffed.
    GstBuffer* jpeg = CameraJpeg(buffer);
    const bool jpegMapped = jpeg && gst_buffer_map(jpeg, &jpegMap, GST_MAP_READ);
    if (jpegMapped) {
        frame.jpeg = jpegMap.data;
        frame.jpegLength = Clamped(jpegMap.size);
    }
    // Both mappings last only for this call. The pointers in the view go stale once it returns, so
    // the grabber has to copy whatever it wants to keep.
    grabber->FrameCB(time, frame);
    if (jpegMapped)
        gst_buffer_unmap(jpeg, &jpegMap);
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
    transformClass->set_caps = GrabberSetCaps;
    // The element runs in passthrough, where the base class would skip transform_ip without this
    // flag, and the grabber would see no frames.
    transformClass->transform_ip_on_passthrough = TRUE;
    transformClass->passthrough_on_same_caps = TRUE;
}

void FrameGrabberInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<FrameGrabber*>(instance);
    new (&self->grabber) std::atomic<CGrabberCallback*>(nullptr);
    // Gives the info defined contents until the first caps fill it.
    gst_video_info_init(&self->info);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(instance), TRUE);
}

GType FrameGrabberType()
{
    static const GType type = g_type_register_static_simple(
        GST_TYPE_BASE_TRANSFORM, "ScannerFrameGrabber", sizeof(FrameGrabberClass), FrameGrabberClassInit,
        sizeof(FrameGrabber), FrameGrabberInit, GTypeFlags(0));
    return type;
}

// --- The live view's decoder: each JPEG frame of the camera decoded at a reduced size, the
// camera's frame kept with it (a parent-buffer meta) for the grabber to decode whole when
// it becomes a still.

struct JpegPreview {
    // Made by GObject, not by a C++ constructor: JpegPreviewInit sets the decoder, pool and size
    // by hand and the finalize function releases them, so a new member with a constructor needs
    // both.
    GstElement parent;
    GstPad* sink;
    GstPad* src;
    capture::CJpegFrameDecoder* decoder;  // streaming thread only
    QSize decoded;                        // the size the src caps announce
    GstBufferPool* pool;                  // frames of that size, their memory reused
};
struct JpegPreviewClass {
    GstElementClass parent;
};

GType JpegPreviewType();

// The pool starts with this many buffers. The maximum passed beside it is 0, meaning no limit, so
// a slow consumer makes the pool grow instead of blocking the decoder.
constexpr guint kPooledFrames = 2;

// Leaves the pointer null, so calling it again does nothing. Buffers still downstream keep the
// pool alive by their own references until they are released.
void DropPool(JpegPreview* self)
{
    if (!self->pool)
        return;
    gst_buffer_pool_set_active(self->pool, FALSE);
    gst_object_unref(self->pool);
    self->pool = nullptr;
}

// Sends caps for a new size and makes a pool to fit; a size already announced costs only the
// comparison. The size is recorded only when downstream accepts the caps, so after a refusal the
// next frame tries again. Failing to set up the pool is not a failure here: the pool is dropped
// and frames are allocated one by one.
bool AnnounceSize(JpegPreview* self, QSize size)
{
    if (self->decoded == size)
        return true;
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGR, guint(size.width()), guint(size.height()));
    GstCaps* caps = gst_video_info_to_caps(&info);
    const bool sent = gst_pad_push_event(self->src, gst_event_new_caps(caps));
    if (sent) {
        self->decoded = size;
        // A pool of its own: fresh memory for every frame of this size cost a page fault a
        // page.
        DropPool(self);
        self->pool = gst_buffer_pool_new();
        GstStructure* config = gst_buffer_pool_get_config(self->pool);
        gst_buffer_pool_config_set_params(config, caps, guint(GST_VIDEO_INFO_SIZE(&info)), kPooledFrames, 0);
        // set_config takes ownership of the config whether or not it succeeds, so it isn't freed
        // here.
        if (!gst_buffer_pool_set_config(self->pool, config) || !gst_buffer_pool_set_active(self->pool, TRUE))
            DropPool(self);
    }
    gst_caps_unref(caps);
    return sent;
}

// Owns the incoming buffer and must release it on every path. The size comes from the JPEG data
// itself, is reduced and announced if it has changed, and then the picture is decoded into a
// pooled or fresh buffer. An unreadable frame returns GST_FLOW_OK, since an error would end the
// stream; only the push can return something else.
GstFlowReturn DecodeForPreview(GstPad*, GstObject* parent, GstBuffer* jpeg)
{
    auto* self = reinterpret_cast<JpegPreview*>(parent);
    GstMapInfo map;
    if (!gst_buffer_map(jpeg, &map, GST_MAP_READ)) {
        gst_buffer_unref(jpeg);
        return GST_FLOW_OK;
    }
    const QSize full = self->decoder->FrameSize(map.data, map.size);
    const QSize size = capture::CJpegFrameDecoder::ReducedSize(full, capture::kLiveFrameAtLeast);
    GstBuffer* out = nullptr;
    if (!size.isEmpty() && AnnounceSize(self, size)) {
        GstVideoInfo info;
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGR, guint(size.width()), guint(size.height()));
        if (!self->pool || gst_buffer_pool_acquire_buffer(self->pool, &out, nullptr) != GST_FLOW_OK)
            out = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
        GstMapInfo outMap;
        bool decoded = false;
        if (out && gst_buffer_map(out, &outMap, GST_MAP_WRITE)) {
            // The live view shows a damaged frame as it came, as a camera's own view does.
            decoded = self->decoder->Decode(map.data, map.size, size, outMap.data,
                                            GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), false,
                                            true) != capture::CJpegFrameDecoder::Result::Failed;
            gst_buffer_unmap(out, &outMap);
        }
        if (!decoded && out) {
            // Unreffing returns a pooled buffer to its pool. The null then marks the frame as
            // skipped for the test below.
            gst_buffer_unref(out);
            out = nullptr;
        }
    }
    gst_buffer_unmap(jpeg, &map);
    if (!out) {
        // A frame that can't be decoded is skipped, as a camera drops a frame.
        gst_buffer_unref(jpeg);
        return GST_FLOW_OK;
    }
    // Carries over the flags and timestamps but not the bytes, so the grabber reads the camera's
    // own time from the decoded frame.
    gst_buffer_copy_into(out, jpeg, GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0,
                         0);
    // The meta takes its own reference to the JPEG, so the unref after it gives up only this
    // function's. The compressed data then lives as long as the decoded frame does.
    gst_buffer_add_parent_buffer_meta(out, jpeg);
    gst_buffer_unref(jpeg);
    return gst_pad_push(self->src, out);
}

gboolean JpegPreviewSinkEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    auto* self = reinterpret_cast<JpegPreview*>(parent);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        // The frames' reduced size, announced before anything that follows the caps; a
        // frame of another size than its caps say announces its own.
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        int width = 0;
        int height = 0;
        const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        const bool sized = structure && gst_structure_get_int(structure, "width", &width) &&
                           gst_structure_get_int(structure, "height", &height) && width > 0 && height > 0;
        // The event is consumed instead of forwarded, because it describes image/jpeg while the
        // source pad carries BGR. Width and height were copied out beforehand, as the caps belong
        // to the event.
        gst_event_unref(event);
        // A default QSize is -1 × -1 and matches no real size, so new camera caps are followed by
        // a fresh announcement even when the reduced size stays the same.
        self->decoded = QSize();
        // Caps without a usable size are accepted, and the first frame then announces its size
        // from its own data.
        return !sized || AnnounceSize(self, capture::CJpegFrameDecoder::ReducedSize(
                                                QSize(width, height), capture::kLiveFrameAtLeast));
    }
    return gst_pad_event_default(pad, parent, event);
}

void JpegPreviewClassInit(gpointer klass, gpointer)
{
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Live view JPEG decoder", "Codec/Decoder/Video",
                                          "Decodes a camera's JPEG frames at a reduced size", "scanner");
    GstCaps* jpeg = gst_caps_from_string("image/jpeg");
    gst_element_class_add_pad_template(elementClass,
                                       gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, jpeg));
    gst_caps_unref(jpeg);
    GstCaps* frames = FrameCaps();
    gst_element_class_add_pad_template(elementClass,
                                       gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, frames));
    gst_caps_unref(frames);
    // Undoes JpegPreviewInit. The parent's finalize comes last, because it takes down the base
    // object that these members live in.
    G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
        auto* self = reinterpret_cast<JpegPreview*>(object);
        delete self->decoder;
        DropPool(self);
        self->decoded.~QSize();
        G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
    };
}

void JpegPreviewInit(GTypeInstance* instance, gpointer klass)
{
    auto* self = reinterpret_cast<JpegPreview*>(instance);
    // The templates were added to the class in JpegPreviewClassInit, which GObject runs before the
    // first instance is made, so both lookups by name find theirs.
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    self->sink = gst_pad_new_from_template(gst_element_class_get_pad_template(elementClass, "sink"), "sink");
    // The chain and event functions are set before the pad joins the element, so no data can reach
    // it without them.
    gst_pad_set_chain_function(self->sink, DecodeForPreview);
    gst_pad_set_event_function(self->sink, JpegPreviewSinkEvent);
    gst_element_add_pad(GST_ELEMENT(instance), self->sink);
    self->src = gst_pad_new_from_template(gst_element_class_get_pad_template(elementClass, "src"), "src");
    // With fixed caps the pad answers queries with the caps already set on it, so the size is
    // decided by AnnounceSize and not by downstream.
    gst_pad_use_fixed_caps(self->src);
    gst_element_add_pad(GST_ELEMENT(instance), self->src);
    self->decoder = new capture::CJpegFrameDecoder;
    self->pool = nullptr;
    new (&self->decoded) QSize();
}

GType JpegPreviewType()
{
    static const GType type = g_type_register_static_simple(
        GST_TYPE_ELEMENT, "ScannerJpegPreview", sizeof(JpegPreviewClass), JpegPreviewClassInit,
        sizeof(JpegPreview), JpegPreviewInit, GTypeFlags(0));
    return type;
}

}  // namespace

namespace capture {

// The result of the first call is kept, failure included, so later calls don't try again.
// Registration stops at the first element that fails, leaving those after it unregistered.
bool RegisterCaptureElements()
{
    // gst_element_register without a plugin keeps the features in this process only.
    static const bool registered =
        gst_element_register(nullptr, kTransformElement, GST_RANK_NONE, FrameTransformType()) &&
        gst_element_register(nullptr, kGrabberElement, GST_RANK_NONE, FrameGrabberType()) &&
        gst_element_register(nullptr, kJpegPreviewElement, GST_RANK_NONE, JpegPreviewType());
    return registered;
}

// A null element or one of another type is ignored, since the cast would otherwise write into a
// struct of a different layout. Passing a null callback turns the stage back into a plain
// pass-through.
void SetTransformCallback(GstElement* element, TransformCallback callback)
{
    if (element && G_TYPE_CHECK_INSTANCE_TYPE(element, FrameTransformType()))
        reinterpret_cast<FrameTransform*>(element)->callback.store(callback);
}

// Only the pointer is stored and ownership stays with the caller, so the grabber has to outlive
// its use by the streaming thread.
void SetGrabberCallback(GstElement* element, CGrabberCallback* grabber)
{
    if (element && G_TYPE_CHECK_INSTANCE_TYPE(element, FrameGrabberType()))
        reinterpret_cast<FrameGrabber*>(element)->grabber.store(grabber);
}

}  // namespace capture
