// The fake camera's source: a live source that gives one still picture over and over at
// its frame rate (or, for `pages`, plays a document session), in whichever raw format or
// size was negotiated or as JPEG frames (`docam`), timestamped by the pipeline's clock as a
// real camera's frames are.

#include "FakeCamera.h"
#include "FakeCameraPicture.h"
#include "FakeCameraSession.h"

#include <gst/video/video.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using fakecam::Kind;

constexpr int kPreferredRate = 15;
constexpr int kBytesPerRgbPixel = 3;

// What a running camera holds: its picture in the negotiated format, and where it is in
// the stream. Made on start, gone on stop.
struct Stream {
    Kind kind = Kind::Halves;  // as the properties were when the camera started
    int unplugFrames = 0;
    bool withoutHuffmanTables = false;
    fakecam::Damage damage = fakecam::Damage::None;
    std::vector<guint8> source;  // the page picture a page camera starts from
    std::vector<guint8> rgb;     // the upright picture, packed RGB at the negotiated size
    GstVideoInfo info{};
    std::vector<guint8> frame;  // in the negotiated raw format
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> jpeg{nullptr, &g_bytes_unref};     // or this, shared
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> damaged{nullptr, &g_bytes_unref};  // that frame damaged
    guint64 frames = 0;       // frames given since start; an unplug counts these
    guint64 sinceAnchor = 0;  // frames timed from the anchor
    GstClockTime anchor = GST_CLOCK_TIME_NONE;
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    std::unique_ptr<fakecam::CPagesSession> session;  // `pages` only
    // From the picture to the negotiated raw format, made once for the session's frames.
    std::unique_ptr<GstVideoConverter, decltype(&gst_video_converter_free)> converter{
        nullptr, &gst_video_converter_free};
};

enum Property { kPropKind = 1, kPropUnplugFrames, kPropNoHuffmanTables, kPropDamagedFrames };

}  // namespace

struct _FakeCamSrc {
    GstPushSrc parent;
    Kind kind;  // the properties, under the object lock
    int unplugFrames;
    bool withoutHuffmanTables;
    fakecam::Damage damage;
    Stream* stream;  // the streaming thread's own
    // For latency queries from any thread. Atomic rather than under the object lock, whose
    // futex ThreadSanitizer cannot see, so that the sanitizer checks this handover.
    std::atomic<GstClockTime> frameInterval;
};

G_DEFINE_TYPE(FakeCamSrc, fakecam_src, GST_TYPE_PUSH_SRC)

namespace {

std::vector<guint8> HalvesPicture(int width, int height)
{
    std::vector<guint8> rgb(std::size_t(width) * height * kBytesPerRgbPixel);
    guint8* p = rgb.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const fakecam::Rgb c = fakecam::HalvesAt(x, y, width, height);
            *p++ = c.r;
            *p++ = c.g;
            *p++ = c.b;
        }
    return rgb;
}

// Buffers over memory the caller keeps, for mapping as video frames.
GstBuffer* WrapBytes(guint8* bytes, std::size_t size, GstMemoryFlags flags)
{
    return gst_buffer_new_wrapped_full(flags, bytes, size, 0, size, nullptr, nullptr);
}

// `rgb` (the camera's upright picture) converted into the negotiated format, into
// stream.frame.
bool ConvertPicture(Stream& stream, const std::vector<guint8>& rgb)
{
    GstVideoInfo rgbInfo;
    gst_video_info_set_format(&rgbInfo, GST_VIDEO_FORMAT_RGB, GST_VIDEO_INFO_WIDTH(&stream.info),
                              GST_VIDEO_INFO_HEIGHT(&stream.info));
    GST_VIDEO_INFO_FPS_N(&rgbInfo) = GST_VIDEO_INFO_FPS_N(&stream.info);
    GST_VIDEO_INFO_FPS_D(&rgbInfo) = GST_VIDEO_INFO_FPS_D(&stream.info);
    if (rgb.size() != GST_VIDEO_INFO_SIZE(&rgbInfo))
        return false;
    stream.frame.resize(GST_VIDEO_INFO_SIZE(&stream.info));  // every byte is written below
    using BufferPtr = std::unique_ptr<GstBuffer, decltype(&gst_buffer_unref)>;
    BufferPtr in(WrapBytes(const_cast<guint8*>(rgb.data()), rgb.size(), GST_MEMORY_FLAG_READONLY),
                 &gst_buffer_unref);
    BufferPtr out(WrapBytes(stream.frame.data(), stream.frame.size(), GstMemoryFlags(0)), &gst_buffer_unref);
    if (!stream.converter)
        stream.converter.reset(gst_video_converter_new(&rgbInfo, &stream.info, nullptr));
    GstVideoFrame inFrame, outFrame;
    if (!stream.converter || !gst_video_frame_map(&inFrame, &rgbInfo, in.get(), GST_MAP_READ))
        return false;
    const bool mapped = gst_video_frame_map(&outFrame, &stream.info, out.get(), GST_MAP_WRITE);
    if (mapped) {
        gst_video_converter_frame(stream.converter.get(), &inFrame, &outFrame);
        gst_video_frame_unmap(&outFrame);
    }
    gst_video_frame_unmap(&inFrame);
    return mapped;
}

// The session's frame for the next frame number, when the camera plays one.
bool PlaySession(Stream& s)
{
    if (!s.session)
        return true;
    const double seconds = double(s.frames) * double(s.duration) / double(GST_SECOND);
    return ConvertPicture(s, s.session->FrameAt(seconds, s.frames));
}

GstClockTime RunningTime(GstElement* element)
{
    GstClock* clock = gst_element_get_clock(element);
    if (clock == nullptr)
        return GST_CLOCK_TIME_NONE;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(element);
    return now > base ? now - base : 0;
}

GstCaps* GetCaps(GstBaseSrc* base, GstCaps* filter)
{
    GST_OBJECT_LOCK(base);
    const Kind kind = FAKECAM_SRC(base)->kind;
    GST_OBJECT_UNLOCK(base);
    GstCaps* caps = fakecam::NewKindCaps(kind);
    if (filter == nullptr)
        return caps;
    GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    return both;
}

GstCaps* Fixate(GstBaseSrc* base, GstCaps* caps)
{
    caps = gst_caps_make_writable(caps);
    for (guint i = 0; i < gst_caps_get_size(caps); ++i)
        gst_structure_fixate_field_nearest_fraction(gst_caps_get_structure(caps, i), "framerate",
                                                    kPreferredRate, 1);
    return GST_BASE_SRC_CLASS(fakecam_src_parent_class)->fixate(base, caps);
}

// The camera's picture at the negotiated size, packed RGB.
bool MakePicture(Stream& s, int width, int height)
{
    switch (s.kind) {
        case Kind::Page:
            s.rgb = s.source;
            return true;
        case Kind::Pages:
            s.session = std::make_unique<fakecam::CPagesSession>(s.source, width, height);
            s.rgb = s.session->FrameAt(0, 0);
            return true;
        case Kind::Docam:
            return fakecam::DocumentFrame(width, height, s.rgb);
        default:
            s.rgb = HalvesPicture(width, height);
            return true;
    }
}

// The frames in the negotiated form: JPEG bytes shared by every frame, or the picture in
// the raw format.
bool Prepare(Stream& s, GstCaps* caps)
{
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    if (gst_structure_has_name(structure, "image/jpeg")) {
        int width = 0, height = 0, rateN = 0, rateD = 0;
        if (!gst_structure_get_int(structure, "width", &width) ||
            !gst_structure_get_int(structure, "height", &height) ||
            !gst_structure_get_fraction(structure, "framerate", &rateN, &rateD))
            return false;
        gst_video_info_set_format(&s.info, GST_VIDEO_FORMAT_ENCODED, guint(width), guint(height));
        GST_VIDEO_INFO_FPS_N(&s.info) = rateN;
        GST_VIDEO_INFO_FPS_D(&s.info) = rateD;
        s.frame.clear();
        s.jpeg.reset(fakecam::DocumentJpeg(width, height, s.withoutHuffmanTables));
        s.damaged.reset();
        if (s.jpeg && s.damage != fakecam::Damage::None) {
            gsize length = 0;
            const auto* bytes = static_cast<const unsigned char*>(g_bytes_get_data(s.jpeg.get(), &length));
            const std::vector<unsigned char> damaged = fakecam::DamagedJpeg(bytes, length, s.damage);
            s.damaged.reset(g_bytes_new(damaged.data(), damaged.size()));
        }
        return s.jpeg != nullptr;
    }
    s.jpeg.reset();
    s.converter.reset();
    return gst_video_info_from_caps(&s.info, caps) &&
           MakePicture(s, GST_VIDEO_INFO_WIDTH(&s.info), GST_VIDEO_INFO_HEIGHT(&s.info)) &&
           ConvertPicture(s, s.rgb);
}

gboolean SetCaps(GstBaseSrc* base, GstCaps* caps)
{
    FakeCamSrc* self = FAKECAM_SRC(base);
    Stream& stream = *self->stream;
    if (!Prepare(stream, caps) || GST_VIDEO_INFO_FPS_N(&stream.info) <= 0 ||
        GST_VIDEO_INFO_FPS_D(&stream.info) <= 0) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("The fake camera cannot give %" GST_PTR_FORMAT, caps),
                          (nullptr));
        return FALSE;
    }
    stream.duration = gst_util_uint64_scale_int(GST_SECOND, GST_VIDEO_INFO_FPS_D(&stream.info),
                                                GST_VIDEO_INFO_FPS_N(&stream.info));
    self->frameInterval.store(stream.duration);
    return TRUE;
}

gboolean Start(GstBaseSrc* base)
{
    FakeCamSrc* self = FAKECAM_SRC(base);
    delete self->stream;
    self->stream = new Stream;
    Stream& stream = *self->stream;
    GST_OBJECT_LOCK(self);
    stream.kind = self->kind;
    stream.unplugFrames = self->unplugFrames;
    stream.withoutHuffmanTables = self->withoutHuffmanTables;
    stream.damage = self->damage;
    GST_OBJECT_UNLOCK(self);
    if (stream.kind != Kind::Page && stream.kind != Kind::Pages)
        return TRUE;
    if (fakecam::ReadPagePicture(stream.source))
        return TRUE;
    GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("The page picture cannot be read"),
                      ("%s: missing or short", FAKECAM_PAGE_FILE));
    return FALSE;
}

gboolean Stop(GstBaseSrc* base)
{
    FakeCamSrc* self = FAKECAM_SRC(base);
    delete self->stream;
    self->stream = nullptr;
    self->frameInterval.store(GST_CLOCK_TIME_NONE);
    return TRUE;
}

// A live source: the base class waits for each frame's time before pushing it.
void GetTimes(GstBaseSrc*, GstBuffer* buffer, GstClockTime* start, GstClockTime* end)
{
    *start = GST_BUFFER_PTS(buffer);
    *end = GST_CLOCK_TIME_IS_VALID(*start) ? *start + GST_BUFFER_DURATION(buffer) : GST_CLOCK_TIME_NONE;
}

gboolean Query(GstBaseSrc* base, GstQuery* query)
{
    FakeCamSrc* self = FAKECAM_SRC(base);
    if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY) {
        const GstClockTime interval = self->frameInterval.load();
        // A frame is complete only at the end of its interval.
        if (GST_CLOCK_TIME_IS_VALID(interval)) {
            gst_query_set_latency(query, TRUE, interval, interval);
            return TRUE;
        }
    }
    return GST_BASE_SRC_CLASS(fakecam_src_parent_class)->query(base, query);
}

// How far behind the clock the next frame may be before it counts as after a pause: a
// frame or two late on a busy machine keeps its place in time, as a camera's frames do.
constexpr guint64 kPauseFrames = 5;

// Frames are timed from the moment the camera first runs; after a pause the clock has
// moved on, and timing starts again from the present instead of catching up in a burst.
GstClockTime NextTimestamp(FakeCamSrc* self)
{
    Stream& s = *self->stream;
    const GstClockTime now = RunningTime(GST_ELEMENT(self));
    GstClockTime next = GST_CLOCK_TIME_IS_VALID(s.anchor) ? s.anchor + s.sinceAnchor * s.duration : 0;
    const bool afterPause = GST_CLOCK_TIME_IS_VALID(now) && next + kPauseFrames * s.duration < now;
    if (!GST_CLOCK_TIME_IS_VALID(s.anchor) || afterPause) {
        s.anchor = GST_CLOCK_TIME_IS_VALID(now) ? now : 0;
        s.sinceAnchor = 0;
        next = s.anchor;
    }
    ++s.sinceAnchor;
    return next;
}

GstFlowReturn Create(GstPushSrc* push, GstBuffer** out)
{
    FakeCamSrc* self = FAKECAM_SRC(push);
    Stream& s = *self->stream;
    if (s.frame.empty() && !s.jpeg)
        return GST_FLOW_NOT_NEGOTIATED;
    if (s.kind == Kind::Unplug && s.frames >= guint64(s.unplugFrames)) {
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("camera unplugged"),
                          ("the unplug camera stops after %d frames", s.unplugFrames));
        return GST_FLOW_ERROR;
    }
    if (!PlaySession(s))
        return GST_FLOW_NOT_NEGOTIATED;
    GstBuffer* buffer = nullptr;
    if (s.jpeg) {
        const bool damaged = s.damaged && fakecam::IsDamagedFrame(s.damage, s.frames);
        buffer = gst_buffer_new_wrapped_bytes(damaged ? s.damaged.get() : s.jpeg.get());
    } else {
        buffer = gst_buffer_new_allocate(nullptr, s.frame.size(), nullptr);
        gst_buffer_fill(buffer, 0, s.frame.data(), s.frame.size());
    }
    GST_BUFFER_PTS(buffer) = NextTimestamp(self);
    GST_BUFFER_DURATION(buffer) = s.duration;
    GST_BUFFER_OFFSET(buffer) = s.frames;
    GST_BUFFER_OFFSET_END(buffer) = s.frames + 1;
    ++s.frames;
    *out = buffer;
    return GST_FLOW_OK;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* param)
{
    FakeCamSrc* self = FAKECAM_SRC(object);
    GST_OBJECT_LOCK(self);
    if (id == kPropKind) {
        const char* name = g_value_get_string(value);
        const auto kind = fakecam::KindFromName(name ? name : "");
        if (kind)
            self->kind = *kind;
        else
            GST_WARNING_OBJECT(self, "no camera kind \"%s\"", name ? name : "");
    } else if (id == kPropUnplugFrames) {
        self->unplugFrames = g_value_get_int(value);
    } else if (id == kPropNoHuffmanTables) {
        self->withoutHuffmanTables = g_value_get_boolean(value);
    } else if (id == kPropDamagedFrames) {
        const char* name = g_value_get_string(value);
        const auto damage = fakecam::DamageFromName(name ? name : "");
        if (damage)
            self->damage = *damage;
        else
            GST_WARNING_OBJECT(self, "no damage \"%s\"", name ? name : "");
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
    }
    GST_OBJECT_UNLOCK(self);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* param)
{
    FakeCamSrc* self = FAKECAM_SRC(object);
    GST_OBJECT_LOCK(self);
    if (id == kPropKind)
        g_value_set_string(value, fakecam::KindName(self->kind).data());
    else if (id == kPropUnplugFrames)
        g_value_set_int(value, self->unplugFrames);
    else if (id == kPropNoHuffmanTables)
        g_value_set_boolean(value, self->withoutHuffmanTables);
    else if (id == kPropDamagedFrames)
        g_value_set_string(value, fakecam::DamageName(self->damage).data());
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
    GST_OBJECT_UNLOCK(self);
}

void Finalize(GObject* object)
{
    FakeCamSrc* self = FAKECAM_SRC(object);
    delete self->stream;
    G_OBJECT_CLASS(fakecam_src_parent_class)->finalize(object);
}

}  // namespace

static void fakecam_src_class_init(FakeCamSrcClass* klass)
{
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = SetProperty;
    object->get_property = GetProperty;
    object->finalize = Finalize;
    g_object_class_install_property(
        object, kPropKind,
        g_param_spec_string(
            "kind", "Kind", "What the camera shows: halves, page, noprops, unplug, qvga or pages", "halves",
            GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)));
    g_object_class_install_property(
        object, kPropUnplugFrames,
        g_param_spec_int("unplug-frames", "Unplug frames", "Frames an unplug camera gives before it fails", 0,
                         G_MAXINT, fakecam::kDefaultUnplugFrames,
                         GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)));
    g_object_class_install_property(
        object, kPropNoHuffmanTables,
        g_param_spec_boolean(
            "no-huffman-tables", "No Huffman tables",
            "JPEG frames leave out their Huffman tables, the decoder to take the standard ones", FALSE,
            GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)));
    g_object_class_install_property(
        object, kPropDamagedFrames,
        g_param_spec_string(
            "damaged-frames", "Damaged frames",
            "JPEG frames sent damaged, all but one in four: none, cut (ending early) or corrupt (a stray "
            "marker)",
            "none", GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)));

    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Fake camera", "Source/Video",
                                          "A camera for tests: one picture, live, at its frame rate",
                                          "Digital Scanner developers");
    GstCaps* all = gst_caps_from_string(
        "video/x-raw, format=(string){ YUY2, I420, BGRx, RGB }, "
        "width=(int)[ 1, 3264 ], height=(int)[ 1, 2448 ], "
        "framerate=(fraction)[ 1/1, 30/1 ]; "
        "image/jpeg, width=(int)[ 1, 3264 ], height=(int)[ 1, 2448 ], framerate=(fraction)[ 1/1, 30/1 ]");
    gst_element_class_add_pad_template(element,
                                       gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, all));
    gst_caps_unref(all);

    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    base->get_caps = GetCaps;
    base->fixate = Fixate;
    base->set_caps = SetCaps;
    base->start = Start;
    base->stop = Stop;
    base->get_times = GetTimes;
    base->query = Query;
    GST_PUSH_SRC_CLASS(klass)->create = Create;
}

static void fakecam_src_init(FakeCamSrc* self)
{
    self->kind = Kind::Halves;
    self->unplugFrames = fakecam::kDefaultUnplugFrames;
    self->withoutHuffmanTables = false;
    self->damage = fakecam::Damage::None;
    self->stream = nullptr;
    new (&self->frameInterval) std::atomic<GstClockTime>(GST_CLOCK_TIME_NONE);
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}
