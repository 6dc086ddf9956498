#include "capture/CaptureGraph.h"

#include "capture/CameraFormat.h"
#include "capture/CameraList.h"
#include "capture/CaptureElements.h"
#include "capture/GstHandle.h"
#include "capture/LatestFrame.h"
#include "capture/VideoPreview.h"
#include "platform/WindowChannel.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <mutex>

using namespace capture;

namespace {

// Element names, as the pipeline's messages show them.
const char kGraphName[] = "graph";
const char kVideoSourceName[] = "video capture";
const char kColourName[] = "Color Conversion";
const char kProxyTransName[] = "OpenCV ProxyTrans Filer";
const char kGrabberName[] = "SampleGrabber";
const char kRendererName[] = "Render";
const char kAudioSourceName[] = "Audio Deivece";
const char kMp3EncoderName[] = "Mp3 Codec";

const char kVideoSourceClass[] = "Video/Source";
const char kAudioSourceClass[] = "Audio/Source";
const char kMp3Caps[] = "audio/mpeg, mpegversion=(int)1, layer=(int)3";
const char kRawVideo[] = "video/x-raw";

// What every frame looks like once converted: the original's RGB24 frames, at the size the
// camera gives them (a JPEG camera's reduced for the live view).
GstCaps* ConvertedFrameCaps()
{
    return gst_caps_new_simple(kRawVideo, "format", G_TYPE_STRING, "BGR", nullptr);
}

}  // namespace

struct CCaptureGraph::Pipeline {
    // In the order the original graph held them.
    ElementHandle m_pGraph;                        // the pipeline, which also owns the linked elements
    ElementHandle m_pMediaControl;                 // the pipeline again, as its run control
    std::shared_ptr<CLatestFrame> m_pVideoWindow;  // the renderer's frame for the preview
    ElementHandle m_pVideoSource;
    ElementHandle m_pAudioSource;  // held only, outside the pipeline: never started
    ElementHandle m_pMp3Encoder;   // likewise
    ElementHandle m_pGrabber;
    ElementHandle m_pColour;
    ElementHandle m_pProxyTrans;
    BusHandle m_pBus;

    std::mutex m_errorLock;
    StreamError m_streamError;

    void ReportError(GstMessage* message)
    {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        StreamError report;
        {
            std::lock_guard lock(m_errorLock);
            report = m_streamError;
        }
        if (report)
            report(text);
    }

    // Every message is looked at where it is posted and dropped: nothing reads the bus
    // later, so nothing may pile up on it. A handler that drops a message owns it and
    // must let go of it; each one kept would hold its source, and the state changes'
    // own messages come from the pipeline itself, which kept every old pipeline alive.
    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        const MessageHandle dropped(message);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            static_cast<Pipeline*>(data)->ReportError(message);
        return GST_BUS_DROP;
    }

    bool Add(const ElementHandle& element)
    {
        // The pipeline takes a reference of its own; the handle keeps ours.
        return element && m_pGraph && gst_bin_add(GST_BIN(m_pGraph.get()), element.get());
    }
};

namespace {

// Drops elements that no bin took: they are still floating.
void DropUnadded(std::initializer_list<GstElement*> elements)
{
    for (GstElement* element : elements) {
        if (element)
            gst_object_unref(gst_object_ref_sink(element));
    }
}

// Elements of one bin, linked in order, with the first's sink and the last's source as
// the bin's own pads. Takes all of them over; null when any is missing or a link fails.
ElementHandle LinkedBin(const char* name, std::initializer_list<GstElement*> elements)
{
    if (std::find(elements.begin(), elements.end(), nullptr) != elements.end()) {
        DropUnadded(elements);
        return nullptr;
    }
    ElementHandle bin = AdoptElement(gst_bin_new(name));
    for (GstElement* element : elements)
        gst_bin_add(GST_BIN(bin.get()), element);
    GstElement* previous = nullptr;
    for (GstElement* element : elements) {
        if (previous && !gst_element_link(previous, element))
            return nullptr;  // the bin takes its elements with it
        previous = element;
    }
    if (const PadHandle sink{gst_element_get_static_pad(*elements.begin(), "sink")})
        gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", sink.get()));
    if (const PadHandle src{gst_element_get_static_pad(previous, "src")})
        gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", src.get()));
    return bin;
}

GstElement* Make(const char* factory)
{
    return gst_element_factory_make(factory, nullptr);
}

// The camera's element with its format request (capture/CameraFormat.h).
ElementHandle CameraBin(GstDevice* device, const CameraFormat& format)
{
    GstElement* camera = gst_device_create_element(device, nullptr);
    GstElement* request = Make("capsfilter");
    if (request)
        g_object_set(request, "caps", format.caps.get(), nullptr);
    return LinkedBin(kVideoSourceName, {camera, request});
}

// Conversion: whatever the camera gives becomes BGR at its own size; JPEG frames are
// decoded at a reduced size for the live view, the camera's frame kept with each for a
// still. The frames stay top row first, as the preview draws them: only a still's copy is
// turned bottom row first (the grabber's row order), and the transform walks the frame
// from its last row.
ElementHandle ColourBin(bool jpeg)
{
    if (jpeg)
        return LinkedBin(kColourName, {Make(kJpegPreviewElement)});
    GstElement* convert = Make("videoconvert");
    // A camera's 4:2:2 or 4:2:0 chroma taken as it lies, each sample for the pixels it
    // covers, as real-time converters take it: the default's interpolation of it took a
    // third of the live view's conversion for a difference of half a pixel at colour edges.
    if (convert)
        gst_util_set_object_arg(G_OBJECT(convert), "chroma-mode", "none");
    GstElement* format = Make("capsfilter");
    if (format) {
        const CapsHandle caps(ConvertedFrameCaps());
        g_object_set(format, "caps", caps.get(), nullptr);
    }
    return LinkedBin(kColourName, {convert, format});
}

// The first pad of `element` in `direction` that is not linked yet.
HRESULT GetUnconnectedPin(GstElement* element, GstPadDirection direction, PadHandle* pin)
{
    if (!element)
        return E_FAIL;
    GstIterator* pads = direction == GST_PAD_SRC ? gst_element_iterate_src_pads(element)
                                                 : gst_element_iterate_sink_pads(element);
    GValue item = G_VALUE_INIT;
    HRESULT result = E_FAIL;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(pads, &item)) {
            case GST_ITERATOR_OK: {
                auto* pad = GST_PAD(g_value_get_object(&item));
                if (!gst_pad_is_linked(pad)) {
                    pin->reset(GST_PAD(gst_object_ref(pad)));
                    result = S_OK;
                    done = true;
                }
                g_value_reset(&item);
                break;
            }
            case GST_ITERATOR_RESYNC:
                gst_iterator_resync(pads);
                break;
            default:
                done = true;
                break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    return result;
}

HRESULT Link(GstElement* upstream, GstElement* downstream)
{
    PadHandle out;
    PadHandle in;
    if (GetUnconnectedPin(upstream, GST_PAD_SRC, &out) == E_FAIL)
        return E_FAIL;
    if (GetUnconnectedPin(downstream, GST_PAD_SINK, &in) == E_FAIL)
        return E_FAIL;
    return gst_pad_link(out.get(), in.get()) == GST_PAD_LINK_OK ? S_OK : E_FAIL;
}

// The latest frame as an image that keeps the pipeline's buffer for as long as it lives.
struct MappedSample {
    SampleHandle sample;
    GstMapInfo map{};
};

void ReleaseMappedSample(void* info)
{
    auto* mapped = static_cast<MappedSample*>(info);
    gst_buffer_unmap(gst_sample_get_buffer(mapped->sample.get()), &mapped->map);
    delete mapped;
}

QImage FrameImage(SampleHandle sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample.get());
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps))
        return {};
    auto mapped = std::make_unique<MappedSample>();
    if (!gst_buffer_map(buffer, &mapped->map, GST_MAP_READ))
        return {};
    // A buffer shorter than its caps say is never shown: the image would read past it.
    if (mapped->map.size < GST_VIDEO_INFO_SIZE(&info)) {
        gst_buffer_unmap(buffer, &mapped->map);
        return {};
    }
    mapped->sample = std::move(sample);
    uchar* data = mapped->map.data;
    return QImage(data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                  GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_BGR888, ReleaseMappedSample,
                  mapped.release());
}

using SharedFrames = std::shared_ptr<CLatestFrame>;

// What the renderer hands each frame to: the preview's slot, and whoever else looks.
struct RendererTargets {
    SharedFrames frames;
    CCaptureGraph::FrameObserver observer;
};

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data)
{
    SampleHandle sample(gst_app_sink_pull_sample(sink));
    if (!sample)
        return GST_FLOW_OK;
    const auto& targets = *static_cast<RendererTargets*>(data);
    QImage frame = FrameImage(std::move(sample));
    if (targets.observer && !frame.isNull())
        targets.observer(frame);
    targets.frames->Put(std::move(frame));
    return GST_FLOW_OK;
}

void ForgetTargets(gpointer data)
{
    delete static_cast<RendererTargets*>(data);
}

// The renderer: hands each frame to the preview's single slot at once, keeping none.
GstElement* MakeRenderer(const SharedFrames& frames, const CCaptureGraph::FrameObserver& observer)
{
    GstElement* sink = gst_element_factory_make("appsink", kRendererName);
    if (!sink)
        return nullptr;
    const CapsHandle caps(ConvertedFrameCaps());
    g_object_set(sink, "caps", caps.get(), "sync", FALSE, "max-buffers", 1u, "drop", TRUE,
                 "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new RendererTargets{frames, observer},
                               ForgetTargets);
    return sink;
}

}  // namespace

CCaptureGraph::CCaptureGraph(int width, int height, int frameRate)
    : m_nWidth(width),
      m_nHeight(height),
      m_nFrameRate(frameRate),
      m_p(std::make_unique<Pipeline>())
{
}

CCaptureGraph::~CCaptureGraph()
{
    TearDown();
}

void CCaptureGraph::SetStillDone(CGrabberCallback::StillDone done)
{
    m_stillDone = std::move(done);
    if (m_pCallback)
        m_pCallback->SetStillDone(m_stillDone);
}

void CCaptureGraph::SetFrameObserver(FrameObserver observer)
{
    m_frameObserver = std::move(observer);
}

void CCaptureGraph::SetStreamError(StreamError error)
{
    std::lock_guard lock(m_p->m_errorLock);
    m_p->m_streamError = std::move(error);
}

bool CCaptureGraph::HasAudioSource() const
{
    return m_p && m_p->m_pAudioSource;
}

bool CCaptureGraph::HasMp3Encoder() const
{
    return m_p && m_p->m_pMp3Encoder;
}

void CCaptureGraph::CreateGrabber()
{
    Pipeline& p = *m_p;
    p.m_pGrabber = AdoptElement(gst_element_factory_make(kGrabberElement, kGrabberName));
    if (!p.m_pGrabber)
        return;
    m_pCallback = std::make_unique<CGrabberCallback>(kFrameWidth, kFrameHeight);
    m_pCallback->SetStillDone(m_stillDone);
    m_pCallback->SetRowOrder(CGrabberCallback::RowOrder::TopFirst);
    if (m_pDisplay)
        m_pCallback->SetOwnerChannel(platform::CWindowChannel::Of(m_pDisplay));
    SetGrabberCallback(p.m_pGrabber.get(), m_pCallback.get());
}

int CCaptureGraph::Build(QWidget* owner, int videoDevice, int audioDevice)
{
    Pipeline& p = *m_p;
    m_pDisplay = owner;
    RegisterCaptureElements();

    // 1 to 3: the pipeline, whose errors are reported as they are posted.
    p.m_pGraph = AdoptElement(gst_pipeline_new(kGraphName));
    if (!p.m_pGraph)
        return E_FAIL;
    p.m_pBus.reset(gst_pipeline_get_bus(GST_PIPELINE(p.m_pGraph.get())));
    if (!p.m_pBus)
        return E_FAIL;
    gst_bus_set_sync_handler(p.m_pBus.get(), &Pipeline::OnBusMessage, &p, nullptr);

    // 4: the frame grabber's stage.
    CreateGrabber();
    if (p.m_pGrabber && !p.Add(p.m_pGrabber))
        return E_FAIL;

    // 5: the black-and-white transform's stage; without it the pipeline just shows no picture.
    p.m_pProxyTrans = AdoptElement(gst_element_factory_make(kTransformElement, kProxyTransName));
    if (p.m_pProxyTrans) {
        SetTransformCallback(p.m_pProxyTrans.get(), BlackWhiteTransform);
        p.Add(p.m_pProxyTrans);
    }

    // 6: the camera.
    if (FindVideoDevice(videoDevice) != S_OK)
        return kNoCamera;

    // 7, 8: the run control and the renderer's frame.
    p.m_pMediaControl = Share(p.m_pGraph.get());
    p.m_pVideoWindow = std::make_shared<CLatestFrame>();

    // 9: the conversion stage, when it can be made.
    p.m_pColour = ColourBin(m_bJpeg);
    if (p.m_pColour && !p.Add(p.m_pColour))
        return E_FAIL;

    // 10 to 12.
    if (FindMp3Encoder() != S_OK)
        return E_FAIL;
    m_hOwner = owner;
    return FindAudioDevice(audioDevice) == S_OK ? kBuiltWithAudio : kBuiltWithoutAudio;
}

HRESULT CCaptureGraph::FindVideoDevice(int number)
{
    Pipeline& p = *m_p;
    const DeviceHandle device = FindDevice(kVideoSourceClass, number, &m_strVideoDevice);
    if (!device)
        return E_FAIL;
    // Without a chosen size, 640 × 480 at 15/1 as the window has always asked.
    const CapsHandle offered(gst_device_get_caps(device.get()));
    const CameraFormat format = ChooseCameraFormat(offered.get(), m_chosenSize);
    m_bJpeg = format.jpeg;
    m_frameSize = format.size;
    p.m_pVideoSource = CameraBin(device.get(), format);
    return p.Add(p.m_pVideoSource) ? S_OK : E_FAIL;
}

HRESULT CCaptureGraph::FindAudioDevice(int number)
{
    // Made and held so the pipeline has the shape it always had, but kept out of the
    // pipeline: it is never linked and never started, so no microphone is ever opened.
    const DeviceHandle device = FindDevice(kAudioSourceClass, number, nullptr);
    if (!device)
        return E_FAIL;
    m_p->m_pAudioSource = AdoptElement(gst_device_create_element(device.get(), kAudioSourceName));
    return m_p->m_pAudioSource ? S_OK : E_FAIL;
}

HRESULT CCaptureGraph::FindMp3Encoder()
{
    // Held like the audio source, outside the pipeline and never started.
    FeatureList encoders(
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_AUDIO_ENCODER, GST_RANK_MARGINAL));
    encoders.reset(g_list_sort(encoders.release(), gst_plugin_feature_rank_compare_func));
    const CapsHandle mp3(gst_caps_from_string(kMp3Caps));
    for (GList* item = encoders.get(); item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (!gst_element_factory_can_src_any_caps(factory, mp3.get()))
            continue;
        m_p->m_pMp3Encoder = AdoptElement(gst_element_factory_create(factory, kMp3EncoderName));
        break;
    }
    return m_p->m_pMp3Encoder ? S_OK : E_FAIL;
}

HRESULT CCaptureGraph::Connect()
{
    Pipeline& p = *m_p;
    if (Link(p.m_pVideoSource.get(), p.m_pColour.get()) == E_FAIL)
        return E_FAIL;
    if (Link(p.m_pColour.get(), p.m_pProxyTrans.get()) == E_FAIL)
        return E_FAIL;
    if (Link(p.m_pProxyTrans.get(), p.m_pGrabber.get()) == E_FAIL)
        return E_FAIL;
    // The renderer belongs to the pipeline alone once added.
    GstElement* renderer = p.m_pVideoWindow ? MakeRenderer(p.m_pVideoWindow, m_frameObserver) : nullptr;
    if (renderer && p.m_pGraph)
        gst_bin_add(GST_BIN(p.m_pGraph.get()), renderer);
    else if (renderer)
        gst_object_unref(gst_object_ref_sink(renderer));
    if (Link(p.m_pGrabber.get(), renderer && p.m_pGraph ? renderer : nullptr) == E_FAIL)
        return E_FAIL;
    PlaceVideoWindow();
    return S_OK;
}

void CCaptureGraph::PlaceVideoWindow()
{
    Pipeline& p = *m_p;
    auto* preview = qobject_cast<capture::CVideoPreview*>(m_pDisplay.data());
    if (!p.m_pVideoWindow || !preview)
        return;
    // Frames reach the preview only through its window's channel, which answers Gone once
    // the window is closing; each posted repaint shows whatever frame is latest by then.
    const std::shared_ptr<platform::CWindowChannel> channel = platform::CWindowChannel::Of(preview);
    const std::weak_ptr<CLatestFrame> weakFrames = p.m_pVideoWindow;
    const QPointer<capture::CVideoPreview> target(preview);
    if (channel) {
        p.m_pVideoWindow->SetNotify([channel, weakFrames, target] {
            channel->Post([weakFrames, target](QWidget&) {
                if (const auto frames = weakFrames.lock())
                    frames->Notified();
                if (target)
                    target->update();
            });
        });
    }
    preview->SetFrameSource(p.m_pVideoWindow);
}

HRESULT CCaptureGraph::Run()
{
    if (!m_p || !m_p->m_pMediaControl)
        return E_FAIL;
    gst_element_set_state(m_p->m_pMediaControl.get(), GST_STATE_PLAYING);
    return S_OK;
}

quint64 CCaptureGraph::RequestStill(const QString& path, int width, int height)
{
    return m_pCallback ? m_pCallback->RequestStill(path, width, height) : 0;
}

void CCaptureGraph::SetBlackWhite(int value)
{
    CGrabberCallback::SetBlackWhite(value);
}

void CCaptureGraph::TearDown()
{
    if (!m_p)
        return;
    Pipeline& p = *m_p;
    // 1: stop the stream first; once the pipeline is down no callback runs any more.
    if (p.m_pMediaControl)
        gst_element_set_state(p.m_pMediaControl.get(), GST_STATE_NULL);
    // 2: detach the preview.
    if (p.m_pVideoWindow) {
        p.m_pVideoWindow->Clear();
        if (auto* preview = qobject_cast<capture::CVideoPreview*>(m_pDisplay.data());
            preview && preview->FrameSource() == p.m_pVideoWindow)
            preview->SetFrameSource(nullptr);
    }
    if (p.m_pBus) {
        gst_bus_set_sync_handler(p.m_pBus.get(), nullptr, nullptr, nullptr);
        gst_bus_set_flushing(p.m_pBus.get(), TRUE);
    }
    // 3, 4: let go in the original's order; the pipeline itself goes with the last handle.
    p.m_pVideoWindow.reset();
    p.m_pVideoSource.reset();
    p.m_pGrabber.reset();
    p.m_pBus.reset();
    p.m_pGraph.reset();
    p.m_pProxyTrans.reset();
    p.m_pColour.reset();
    p.m_pMediaControl.reset();
    p.m_pMp3Encoder.reset();
    p.m_pAudioSource.reset();
    // 5: nothing can call the frame grabber any more.
    m_pCallback.reset();
    m_hOwner.clear();
}
