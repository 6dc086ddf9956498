// The fake camera plugin as the program meets it: through a device monitor, and through
// real pipelines from each camera's own element to an application sink.

#include "DamagedFrames.h"
#include "FakeCameraDocument.h"
#include "FakeCameraEnvironment.h"
#include "FakeCameraPicture.h"
#include "FakeCameraSession.h"
#include "GstHandle.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <turbojpeg.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

using namespace fakecam;

namespace {

// Meets the fake cameras as a client does: a device monitor lists them, a pipeline is built round
// a camera's own element, and what reaches the appsink is judged by size, time and pixels. A test
// sets its environment variables first, then looks its camera up with OnlyCamera and starts it
// with Play or PlayElement. The streaming thread copies each frame into a FrameCatcher, whose
// locked queue the test thread empties through Next. Errors take the other way out, over the
// pipeline's bus to WaitForError. The document session is also checked directly, without a
// pipeline, against scenes drawn for the same moments.
constexpr const char* kCamerasVariable = "SCANNER_FAKE_CAMERAS";
constexpr const char* kUnplugVariable = "SCANNER_FAKE_UNPLUG_FRAMES";
constexpr const char* kNoHuffmanVariable = "SCANNER_FAKE_NO_HUFFMAN_TABLES";
constexpr const char* kDamagedFramesVariable = "SCANNER_FAKE_DAMAGED_FRAMES";
// Display names are this prefix, a number counted from 1 and the kind in brackets. IsFake goes by
// the prefix alone, which keeps a real camera on the machine out of the tests that ask for fake
// ones.
constexpr const char* kFakePrefix = "Fake Camera ";
// A frame that is due comes within a frame interval; a pipeline's first one, at a large size
// under ThreadSanitizer on a loaded machine, takes seconds. The wait ends with the frame.
constexpr std::chrono::seconds kFrameWait{30};
// How long a camera that has stopped is watched for a frame it must not give.
constexpr std::chrono::seconds kNoMoreFramesWithin{3};
// The docam camera encodes its picture for a size when it first gives it: an 8 MP encode
// under a sanitizer on a loaded machine.
constexpr std::chrono::seconds kFirstJpegWait{60};
// Added to the session's own noise where a live YUV frame is compared with a drawn scene; formats
// that stay in RGB are held to 0 instead.
constexpr int kYuvTolerance = 6;  // a round trip through 8-bit YUV moves a channel a little

// The devices a monitor of video sources lists, either probed or after the monitor started.
std::vector<DevicePtr> VideoSources(bool started)
{
    MonitorPtr monitor(gst_device_monitor_new());
    // No caps are given, so a device of this class is listed whatever formats it offers.
    gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
    if (started && !gst_device_monitor_start(monitor.get()))
        return {};
    // A monitor that isn't started probes the providers at this call; a started one answers from
    // the devices it is already tracking. That is the difference between the two ways of listing.
    GList* list = gst_device_monitor_get_devices(monitor.get());
    std::vector<DevicePtr> devices;
    // The list comes with a reference to each device, and each DevicePtr takes one over. So
    // g_list_free below gives back the list's nodes only; dropping the devices there too would
    // release them twice.
    for (GList* item = list; item != nullptr; item = item->next)
        devices.emplace_back(GST_DEVICE(item->data));
    g_list_free(list);
    if (started)
        gst_device_monitor_stop(monitor.get());
    return devices;
}

QString DisplayName(GstDevice* device)
{
    // The temporary CharPtr lives until the end of the whole expression, so the name is freed only
    // after fromUtf8 has copied it.
    return QString::fromUtf8(CharPtr(gst_device_get_display_name(device)).get());
}

bool IsFake(GstDevice* device)
{
    return DisplayName(device).startsWith(QLatin1String(kFakePrefix));
}

std::vector<DevicePtr> FakeSources(bool started = false)
{
    std::vector<DevicePtr> devices = VideoSources(started);
    std::erase_if(devices, [](const DevicePtr& d) { return !IsFake(d.get()); });
    return devices;
}

// The only camera of a kind.
DevicePtr OnlyCamera(const char* kind)
{
    // The variable stays set after the return, until init() clears it for the next test or row.
    // Any other count than one, none included, gives a null handle, which callers check before
    // they use it.
    qputenv(kCamerasVariable, kind);
    std::vector<DevicePtr> devices = FakeSources();
    return devices.size() == 1 ? std::move(devices.front()) : nullptr;
}

// A frame as it reached the sink: an upright RGB picture, or the bytes of a JPEG frame, and
// its time.
struct Frame {
    // At most one of image and jpeg is filled, depending on the sample's caps. A sample that can't
    // be read, or is neither RGB nor JPEG, leaves both empty, and the size checks then fail.
    QImage image;
    QByteArray jpeg;
    QSize size;
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    int fps = 0;
    // Taken from the buffer's offset, and for JPEG frames only; a raw frame leaves it at 0.
    guint64 number = 0;  // the camera's count of its frames
};

// Takes each frame on the streaming thread and hands a copy over under a lock of its own,
// so that what the test reads is ordered by a lock ThreadSanitizer can see.
class FrameCatcher {
public:
    // The sink keeps the plain address of this object and gets no destroy notice, so the catcher
    // must stay where it is and outlive the streaming. The sink copies the callbacks structure,
    // which may therefore be a local; the entries left at null are not called.
    void Attach(GstAppSink* sink)
    {
        GstAppSinkCallbacks callbacks{};
        callbacks.eos = &FrameCatcher::OnEos;
        callbacks.new_sample = &FrameCatcher::OnSample;
        gst_app_sink_set_callbacks(sink, &callbacks, this, nullptr);
    }

    // The next frame, or none once the stream ended or nothing came in time.
    std::optional<Frame> Next(std::chrono::seconds wait = kFrameWait)
    {
        std::unique_lock lock(mutex_);
        // The wait ends on a frame, on the end of the stream or on the timeout. The queue is
        // looked at once more afterwards, so frames that came before the end are still handed out,
        // and only an empty queue gives none. With a wait of 0 this just tells whether a frame is
        // already there.
        if (!arrived_.wait_for(lock, wait, [this] { return !frames_.empty() || ended_; }) || frames_.empty())
            return std::nullopt;
        Frame frame = std::move(frames_.front());
        frames_.pop_front();
        return frame;
    }

private:
    // When 16 frames wait, the next one pushes out the oldest, which bounds the memory a slow test
    // can take. At 30 frames a second that is about half a second of video, so a test that
    // compares neighbouring frames must take them promptly.
    static constexpr std::size_t kKept = 16;

    static void OnEos(GstAppSink*, gpointer self)
    {
        auto* catcher = static_cast<FrameCatcher*>(self);
        std::lock_guard lock(catcher->mutex_);
        // Set once and not cleared again: after the last queued frame, Next returns at once
        // instead of waiting its time out.
        catcher->ended_ = true;
        catcher->arrived_.notify_all();
    }

    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self)
    {
        const SamplePtr sample(gst_app_sink_pull_sample(sink));
        // No sample means the sink has ended or is being stopped; the error return stops the flow
        // instead of queuing an empty frame.
        if (!sample)
            return GST_FLOW_ERROR;
        // Converted before the lock is taken, so that copying a large picture doesn't hold up a
        // test thread that is looking into the queue.
        Frame frame = ToFrame(sample.get());
        auto* catcher = static_cast<FrameCatcher*>(self);
        std::lock_guard lock(catcher->mutex_);
        if (catcher->frames_.size() == kKept)
            catcher->frames_.pop_front();
        catcher->frames_.push_back(std::move(frame));
        catcher->arrived_.notify_all();
        return GST_FLOW_OK;
    }

    // Copies everything the test needs out of the sample, as the caller releases the sample as
    // soon as it returns. JPEG is told from raw video by the caps' name, because GstVideoInfo
    // describes raw layouts and the JPEG branch has to read its fields from the caps itself.
    static Frame ToFrame(GstSample* sample)
    {
        Frame result;
        GstVideoInfo info;
        GstVideoFrame frame;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        if (gst_structure_has_name(caps, "image/jpeg")) {
            // The denominator starts at 1, so caps without a frame rate come out as 0 frames a
            // second.
            int width = 0, height = 0, rateN = 0, rateD = 1;
            gst_structure_get_int(caps, "width", &width);
            gst_structure_get_int(caps, "height", &height);
            gst_structure_get_fraction(caps, "framerate", &rateN, &rateD);
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                // This constructor copies the bytes, which must happen before the unmap: the
                // memory belongs to the buffer and may be used again for a later frame.
                result.jpeg = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
            result.size = QSize(width, height);
            result.fps = rateD != 0 ? rateN / rateD : 0;
            result.pts = GST_BUFFER_PTS(buffer);
            result.number = GST_BUFFER_OFFSET(buffer);
            return result;
        }
        // Mapping comes last in the condition, so each way into the early return leaves nothing
        // mapped. The frame is then returned with a null image.
        if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
            GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGB ||
            !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
            return result;
        // The QImage at first only wraps the mapped memory, with the buffer's own stride, as rows
        // may be padded. The copy() detaches it and has to come before the unmap below.
        result.image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), info.width,
                              info.height, GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB888)
                           .copy();
        gst_video_frame_unmap(&frame);
        result.size = result.image.size();
        result.pts = GST_BUFFER_PTS(buffer);
        result.fps =
            GST_VIDEO_INFO_FPS_D(&info) != 0 ? GST_VIDEO_INFO_FPS_N(&info) / GST_VIDEO_INFO_FPS_D(&info) : 0;
        return result;
    }

    // Guards frames_ and ended_, which the streaming thread writes and the test thread reads.
    // Neither may be touched without it.
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Frame> frames_;
    bool ended_ = false;
};

// camera ! capsfilter(cameraCaps) ! videoconvert ! appsink(sinkCaps), playing; without
// sinkCaps the camera's own frames go to the sink as they are. The catcher outlives the
// pipeline, which is stopped first.
struct Run {
    // Held by pointer because a mutex can't be moved and the sink knows the catcher by its
    // address: Run can be returned by value while the catcher stays put. Members are destroyed in
    // reverse order, so this one must be declared before the pipeline.
    std::unique_ptr<FrameCatcher> frames = std::make_unique<FrameCatcher>();
    PipelinePtr pipeline;
    GstElement* camera = nullptr;  // owned by the pipeline
};

// Takes over the camera's element: gst_bin_add_many claims its floating reference, and from then
// on it goes with the pipeline. The caller may set properties before the call and must not release
// the element afterwards.
Run PlayElement(GstElement* camera, const char* cameraCaps, const char* sinkCaps)
{
    Run run;
    run.pipeline.reset(gst_pipeline_new(nullptr));
    run.camera = camera;
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    // videoconvert takes raw video only, so JPEG goes through identity, which passes buffers on
    // unchanged. Either way the chain has four elements and is linked by the same loop.
    GstElement* convert = gst_element_factory_make(sinkCaps ? "videoconvert" : "identity", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!run.camera || !filter || !convert || !sink)
        qFatal("missing elements");
    // The element takes its own hold on the caps while the property is set, so the temporary
    // CapsPtr may let go at the end of the statement.
    g_object_set(filter, "caps", CapsPtr(gst_caps_from_string(cameraCaps)).get(), nullptr);
    if (sinkCaps != nullptr)
        g_object_set(sink, "caps", CapsPtr(gst_caps_from_string(sinkCaps)).get(), nullptr);
    gst_bin_add_many(GST_BIN(run.pipeline.get()), run.camera, filter, convert, sink, nullptr);
    // Linked unchecked, so that caps the camera does not offer fail in negotiation, as they
    // do for the program.
    GstElement* chain[] = {run.camera, filter, convert, sink};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        if (!gst_element_link_pads_full(chain[i], "src", chain[i + 1], "sink", GST_PAD_LINK_CHECK_NOTHING))
            qFatal("cannot link the fake camera's pipeline");
    // Attached before the pipeline plays, as the streaming thread may deliver a frame right after
    // the state change and that frame's callback would be missed.
    run.frames->Attach(GST_APP_SINK(sink));
    gst_element_set_state(run.pipeline.get(), GST_STATE_PLAYING);
    return run;
}

Run Play(GstDevice* device, const char* cameraCaps, const char* sinkCaps)
{
    return PlayElement(gst_device_create_element(device, nullptr), cameraCaps, sinkCaps);
}

// The bounds are inclusive and apply to each channel by itself: with a tolerance of 6, an expected
// 100 accepts 94 to 106. A tolerance of 0 asks for the exact colour.
bool Near(QRgb pixel, Rgb expected, int tolerance)
{
    return std::abs(qRed(pixel) - expected.r) <= tolerance &&
           std::abs(qGreen(pixel) - expected.g) <= tolerance &&
           std::abs(qBlue(pixel) - expected.b) <= tolerance;
}

QString Describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// Null if no error comes within the frame wait. Messages of other kinds that are queued ahead of
// the error are discarded on the way, so a test can't look for them afterwards. An error posted
// before this call is still found, because the bus keeps it.
MessagePtr WaitForError(const Run& run)
{
    BusPtr bus(gst_element_get_bus(run.pipeline.get()));
    return MessagePtr(
        gst_bus_timed_pop_filtered(bus.get(), GST_SECOND * kFrameWait.count(), GST_MESSAGE_ERROR));
}

constexpr int kRecognitionWaitMilliseconds = 120000;

// Gives the text tesseract prints for a picture, or an empty string if it doesn't finish in time
// or exits with an error. Empty text contains none of the words a caller looks for, so each of
// these cases fails the test there.
QString Recognise(const QString& still, const QString& language)
{
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"),
                    {still, QStringLiteral("stdout"), QStringLiteral("-l"), language});
    // Long enough for a run on a loaded machine; a run that hangs fails the test, saying so.
    if (!tesseract.waitForFinished(kRecognitionWaitMilliseconds)) {
        qWarning("tesseract did not finish within %d ms", kRecognitionWaitMilliseconds);
        tesseract.kill();
        // Waits for the killed process to be gone, so that the QProcess isn't destroyed while its
        // child still runs.
        tesseract.waitForFinished();
        return {};
    }
    if (tesseract.exitCode() != 0)
        return {};
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

using Pixels = std::vector<std::uint8_t>;

Pixels RgbOf(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Pixels pixels;
    // Copied row by row, because QImage pads its lines to a multiple of four bytes. A page 1662
    // pixels wide has 4986 bytes of colour in lines of 4988; the two spare bytes would shift each
    // following row against a tightly packed picture.
    for (int y = 0; y < rgb.height(); ++y)
        pixels.insert(pixels.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    return pixels;
}

double MeanDifference(const Pixels& a, const Pixels& b)
{
    // Pictures that can't be compared count as far apart as two pictures can be, 255 a channel, so
    // a wrong size or a missing picture fails a closeness check instead of passing with a
    // difference of 0.
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// Counts the pixels within 8 of the hand's colour in each channel. The tests use it to tell
// whether the hand is in a frame: 0 while a page rests, more than 1000 during a swap.
int SkinPixels(const Pixels& rgb)
{
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        count += std::abs(rgb[i] - kSkin.r) <= 8 && std::abs(rgb[i + 1] - kSkin.g) <= 8 &&
                 std::abs(rgb[i + 2] - kSkin.b) <= 8;
    return count;
}

CPagesSession MakeSession()
{
    Pixels page;
    // Ends the run with qFatal because QVERIFY returns without a value and so can't be used in a
    // function that returns a session.
    if (!ReadPagePicture(page))
        qFatal("the page camera's picture is missing");
    return CPagesSession(std::move(page));
}

// The parts of a JPEG's headers the camera's frames are judged by.
struct JpegLayout {
    // These defaults are also what data without a JPEG start marker gets, so that a frame that
    // isn't a JPEG fails the checks for baseline, size and scan.
    bool baseline = false;
    QSize size;
    QList<QPair<int, int>> sampling;  // each component's horizontal and vertical factors
    int huffmanTables = 0;            // DHT segments before the scan
    qsizetype scan = -1;              // where the SOS segment starts
};

JpegLayout ReadLayout(const QByteArray& jpeg)
{
    JpegLayout layout;
    // Reads past the end give 0 instead of touching foreign memory, so a header that is cut off
    // needs no bounds check of its own.
    const auto byte = [&](qsizetype at) { return at < jpeg.size() ? int(uchar(jpeg[at])) : 0; };
    const auto word = [&](qsizetype at) { return byte(at) << 8 | byte(at + 1); };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return layout;
    // Goes from marker to marker. A segment's length counts its own two bytes but not the two of
    // the marker, so a segment at 2 with length 16 puts the next one at 2 + 2 + 16 = 20. A length
    // of 0 still moves on by 2, so the loop ends on broken data too.
    for (qsizetype at = 2; at + 4 <= jpeg.size() && byte(at) == 0xFF; at += 2 + word(at + 2)) {
        const int marker = byte(at + 1);
        // The walk has to stop at the start of scan: the compressed data after it isn't made of
        // segments with lengths.
        if (marker == 0xDA) {
            layout.scan = at;
            break;
        }
        // Counts segments, not tables: one DHT segment may hold several tables, but an encoder
        // that writes one each gives four.
        if (marker == 0xC4)
            ++layout.huffmanTables;
        // 0xC0 to 0xCF are the frame headers, one for each coding process, except 0xC4 (Huffman
        // tables), 0xC8 (reserved) and 0xCC (arithmetic coding conditions). Only 0xC0 is baseline.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            layout.baseline = marker == 0xC0;
            // Counted from the marker, the frame header has its precision at 4, the height at 5,
            // the width at 7 and the number of components at 9, so height comes before width.
            layout.size = QSize(word(at + 7), word(at + 5));
            // Each component takes three bytes from 10 on: its number, its sampling factors and
            // its quantisation table. The factors share a byte, horizontal in the upper half: 0x21
            // is read as 2 and 1.
            for (int c = 0; c < byte(at + 9); ++c)
                layout.sampling.append({byte(at + 11 + 3 * c) >> 4, byte(at + 11 + 3 * c) & 0xF});
        }
    }
    return layout;
}

// Decoded by libjpeg-turbo, through Qt's reader: in the test's own process, as a sanitizer
// build can't follow a threaded process's children.
QImage Decode(const QByteArray& jpeg)
{
    // Brought to one format, so that two decoded pictures can be compared with ==. Data that can't
    // be decoded gives a null image.
    return QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
}

// How libjpeg-turbo takes a JPEG: whole, only with a warning (damaged), or not at all.
enum class Decoded { Whole, Damaged, Failed };

Decoded DecodeWarnings(const QByteArray& jpeg, QSize size)
{
    tjhandle decoder = tjInitDecompress();
    // Three bytes a pixel without padding, to match TJPF_RGB and the pitch of 0 below, which
    // stands for tightly packed rows: 1280×960 takes 3,686,400 bytes.
    std::vector<unsigned char> pixels(std::size_t(size.width()) * std::size_t(size.height()) * 3);
    const int result = tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                     static_cast<unsigned long>(jpeg.size()), pixels.data(), size.width(), 0,
                                     size.height(), TJPF_RGB, 0);
    // The decoder returns the same failure value for a warning as for an error, and only the error
    // code tells them apart. It must be read before the handle is destroyed.
    const bool warned = result != 0 && tjGetErrorCode(decoder) == TJERR_WARNING;
    tjDestroy(decoder);
    return result == 0 ? Decoded::Whole : warned ? Decoded::Damaged : Decoded::Failed;
}

// The standard Huffman tables, as a baseline encoder writes them when it is not asked to
// optimise: the segments of a tiny picture of libjpeg's.
QByteArray StandardHuffmanTables()
{
    // Grey in colour but stored as RGB32, so it is written with three components and brings the
    // chrominance tables as well as the luminance ones.
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QImageWriter writer(&buffer, "JPEG");
    writer.setOptimizedWrite(false);
    // A progressive file would have tables computed for its own scans in place of the standard
    // ones.
    writer.setProgressiveScanWrite(false);
    if (!writer.write(grey))
        return {};
    QByteArray tables;
    const auto byte = [&](qsizetype at) { return at < jpeg.size() ? int(uchar(jpeg[at])) : 0; };
    for (qsizetype at = 2; at + 4 <= jpeg.size() && byte(at) == 0xFF && byte(at + 1) != 0xDA;) {
        const int length = byte(at + 2) << 8 | byte(at + 3);
        // Takes the whole segment, marker included, hence 2 + length. A standard DC table has
        // length 31 and gives 33 bytes, an AC table has length 181 and gives 183; with two of each
        // the result is 432 bytes, ready to be put into another file's header.
        if (byte(at + 1) == 0xC4)
            tables += jpeg.mid(at, 2 + length);
        at += 2 + length;
    }
    return tables;
}

// How the docam camera's scene must look at a frame's size: desk beside and above the
// page, paper in its margins, and ink in both blocks of text.
// Where the A4 page lies in a frame: as high as 96 % of the frame, centred.
DocumentPlace ExpectedPage(int w, int h)
{
    // For 1280×960 the height is 921.6, rounded to 922, and the width 922 × 210 / 297, rounded to
    // 652, which puts the page at (314, 19). The width is derived from the rounded height, so
    // another order of rounding could move an edge by a pixel.
    const int height = qRound(h * 0.96), width = qRound(height * 210.0 / 297.0);
    return {(w - width) / 2, (h - height) / 2, width, height};
}

// Describes the first thing wrong with the picture, or returns an empty string if the scene is as
// expected, so that a failing test can print the place and the colour.
QString DocumentSceneFault(const QImage& frame)
{
    const int w = frame.width(), h = frame.height();
    const DocumentPlace page = ExpectedPage(w, h);
    const auto desk = [](QRgb p) { return Near(p, kDocumentDesk, 24); };
    const auto paper = [](QRgb p) { return qRed(p) > 190 && qGreen(p) > 190 && qBlue(p) > 170; };
    // Desk is probed halfway between the page's edges and the frame's, paper just inside the
    // page's edges and clear of the text. At 1280×960 the page covers columns 314 to 965: the desk
    // probes on the middle row are at 157 and 1123, the paper ones at 331 and 948.
    const struct {
        int x, y;
        bool isPaper;
    } probes[] = {
        {page.left / 2, h / 2, false},
        {w - page.left / 2, h / 2, false},
        {w / 2, page.top / 2, false},
        {w / 2, h - 1 - page.top / 2, false},
        {page.left + page.width / 40 + 1, h / 2, true},
        {page.left + page.width - page.width / 40 - 2, h / 2, true},
        {w / 2, page.top + page.height / 80 + 1, true},
        {w / 2, page.top + page.height - page.height / 80 - 2, true},
    };
    for (const auto& probe : probes) {
        const QRgb p = frame.pixel(probe.x, probe.y);
        if (probe.isPaper ? !paper(p) : !desk(p))
            return QStringLiteral("(%1, %2) of %3×%4 is %5, not %6")
                .arg(probe.x)
                .arg(probe.y)
                .arg(w)
                .arg(h)
                .arg(Describe(p), probe.isPaper ? QStringLiteral("paper") : QStringLiteral("desk"));
    }
    // The English block fills the upper half of the text, the Chinese one the lower.
    for (const auto& [from, to] : {std::pair{0.12, 0.45}, std::pair{0.55, 0.88}}) {
        // Looks only at the columns from a tenth to half of the page's width, where even a line
        // that ends early has text.
        int ink = 0, all = 0;
        for (int y = page.top + int(page.height * from); y < page.top + int(page.height * to); ++y)
            for (int x = page.left + page.width / 10; x < page.left + page.width / 2; ++x, ++all)
                ink += qGray(frame.pixel(x, y)) < 160;
        // At least one pixel in 50 must be dark. At 1280×960 the upper box is 261 columns by 304
        // rows, 79,344 pixels, so it needs 1587 of ink. Blank paper fails this, and so does text
        // in the wrong half.
        if (ink * 50 < all)
            return QStringLiteral("%1 of %2 pixels are ink between %3 and %4 of the page's height")
                .arg(ink)
                .arg(all)
                .arg(from)
                .arg(to);
    }
    return {};
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a test with a _data partner
// once for each row. A failed check returns from the slot at once, so what a test holds has to be
// released by destructors: the Run stops its pipeline that way.
class FakeCameraTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // An empty string means success. If this check fails, Qt Test runs none of the tests,
        // which would otherwise each fail for want of a camera.
        const std::string failure = LoadFakeCameraPlugin();
        QVERIFY2(failure.empty(), failure.c_str());
    }

    // Runs before each test and each of its rows, so a variable set by one can't reach the next.
    // The variable for damaged frames isn't cleared here; the test that sets it removes it itself.
    void init()
    {
        qunsetenv(kCamerasVariable);
        qunsetenv(kUnplugVariable);
        qunsetenv(kNoHuffmanVariable);
    }

    void listsTheConfiguredCameras_data()
    {
        QTest::addColumn<QByteArray>("cameras");  // null: the variable is unset
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("started");
        const QStringList one{QStringLiteral("Fake Camera 1 (halves)")};
        const QStringList two{QStringLiteral("Fake Camera 1 (halves)"),
                              QStringLiteral("Fake Camera 2 (page)")};
        // A camera without properties is still listed by the monitor and still takes up a number,
        // so the one after it is number 2.
        const QStringList skipped{QStringLiteral("Fake Camera 1 (noprops)"),
                                  QStringLiteral("Fake Camera 2 (halves)")};
        for (bool started : {false, true}) {
            const char* how = started ? "started" : "probed";
            // QByteArray() is null and leaves the variable unset, which gives the one default
            // camera. QByteArray("") is empty but not null and sets the variable to nothing, which
            // gives no camera at all.
            QTest::addRow("unset, %s", how) << QByteArray() << one << started;
            QTest::addRow("none, %s", how) << QByteArray("none") << QStringList() << started;
            QTest::addRow("empty, %s", how) << QByteArray("") << QStringList() << started;
            QTest::addRow("halves,page, %s", how) << QByteArray("halves,page") << two << started;
            QTest::addRow("noprops,halves, %s", how) << QByteArray("noprops,halves") << skipped << started;
        }
        QTest::addRow("all kinds") << QByteArray("halves,page,noprops,unplug,qvga,pages,docam")
                                   << QStringList{QStringLiteral("Fake Camera 1 (halves)"),
                                                  QStringLiteral("Fake Camera 2 (page)"),
                                                  QStringLiteral("Fake Camera 3 (noprops)"),
                                                  QStringLiteral("Fake Camera 4 (unplug)"),
                                                  QStringLiteral("Fake Camera 5 (qvga)"),
                                                  QStringLiteral("Fake Camera 6 (pages)"),
                                                  QStringLiteral("Fake Camera 7 (docam)")}
                                   << false;
    }

    void listsTheConfiguredCameras()
    {
        QFETCH(QByteArray, cameras);
        QFETCH(QStringList, names);
        QFETCH(bool, started);
        if (!cameras.isNull())
            qputenv(kCamerasVariable, cameras);

        std::vector<DevicePtr> devices = VideoSources(started);
        QStringList listed;
        for (const DevicePtr& device : devices)
            listed << DisplayName(device.get());
        // Without a video device node no other provider has a camera to add.
        if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
            listed = listed.filter(QRegularExpression(QStringLiteral("^Fake Camera ")));
        // Compares the order as well as the names: cameras are numbered and listed in the order
        // the variable gives them.
        QCOMPARE(listed, names);

        for (const DevicePtr& device : devices) {
            if (!IsFake(device.get()))
                continue;
            QVERIFY(gst_device_has_classes(device.get(), "Video/Source"));
            // The structure is a copy that belongs to the caller, or null for a device without
            // properties, which here must be the noprops kind and no other.
            StructurePtr properties(gst_device_get_properties(device.get()));
            const bool noProps = DisplayName(device.get()).endsWith(QLatin1String("(noprops)"));
            QCOMPARE(properties == nullptr, noProps);
            if (properties)
                QVERIFY(
                    DisplayName(device.get())
                        .contains(QLatin1String(gst_structure_get_string(properties.get(), "device.kind"))));
            // Even a camera the program must skip makes an element when asked.
            QVERIFY(ElementPtr(gst_device_create_element(device.get(), nullptr)) != nullptr);
        }
    }

    void halvesShowTheirQuadrants_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("YUY2") << QByteArray("YUY2") << kYuvTolerance;
        QTest::newRow("I420") << QByteArray("I420") << kYuvTolerance;
        QTest::newRow("BGRx") << QByteArray("BGRx") << 0;
        QTest::newRow("RGB") << QByteArray("RGB") << 0;
    }

    void halvesShowTheirQuadrants()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, tolerance);
        DevicePtr camera = OnlyCamera("halves");
        QVERIFY(camera);
        // Only the format is asked for, so the size and the rate checked below are what the camera
        // settles on by itself. The joined string is a temporary that lasts until Play returns, by
        // which time the caps have been parsed.
        const Run run =
            Play(camera.get(), ("video/x-raw,format=" + format).constData(), "video/x-raw,format=RGB");
        const std::optional<Frame> frame = run.frames->Next();
        QVERIFY(frame);
        const QImage& image = frame->image;
        QCOMPARE(image.size(), QSize(kWidth, kHeight));
        QCOMPARE(frame->fps, 15);
        // Corners, centres, and the pixels either side of both middles.
        const int xs[] = {0, 160, kWidth / 2 - 2, kWidth / 2 + 1, 480, kWidth - 1};
        const int ys[] = {0, 120, kHeight / 2 - 2, kHeight / 2 + 1, 360, kHeight - 1};
        for (int y : ys)
            for (int x : xs) {
                const QRgb pixel = image.pixel(x, y);
                QVERIFY2(Near(pixel, HalvesAt(x, y), tolerance),
                         qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(Describe(pixel))));
            }
    }

    void framesComeLiveAtTheAskedRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("15/1, what the program asks") << 15;
        QTest::newRow("30/1") << 30;
    }

    void framesComeLiveAtTheAskedRate()
    {
        QFETCH(int, rate);
        DevicePtr camera = OnlyCamera("halves");
        QVERIFY(camera);
        const QByteArray caps =
            "video/x-raw,width=640,height=480,framerate=" + QByteArray::number(rate) + "/1";
        const Run run = Play(camera.get(), caps.constData(), "video/x-raw,format=RGB");
        const std::optional<Frame> first = run.frames->Next();
        QVERIFY(first);
        // Started only once the first frame is there, so the pipeline's start-up doesn't count.
        // The bound further down is three quarters of three intervals: 150 of 200 ms at 15 frames
        // a second, 75 of 100 ms at 30.
        QElapsedTimer clock;
        clock.start();
        GstClockTime previous = first->pts;
        for (int i = 0; i < 3; ++i) {
            const std::optional<Frame> next = run.frames->Next();
            QVERIFY(next);
            const GstClockTime pts = next->pts;
            // Exact, with the division rounded down: 66,666,666 ns at 15 frames a second and
            // 33,333,333 ns at 30. A frame lost on the way would double the difference and fail
            // here.
            QCOMPARE(pts - previous, GST_SECOND / rate);
            previous = pts;
        }
        // Paced by the clock: three intervals cannot pass in much less than their length.
        QVERIFY(clock.elapsed() >= 3 * 1000 * 3 / 4 / rate);
        // The latency query also carries whether the source is live, and that is all that is
        // wanted from it, so the two latencies are not asked for.
        GstQuery* query = gst_query_new_latency();
        QVERIFY(gst_element_query(run.pipeline.get(), query));
        gboolean live = FALSE;
        gst_query_parse_latency(query, &live, nullptr, nullptr);
        gst_query_unref(query);
        QVERIFY(live);
    }

    void unplugFailsAfterItsFrames()
    {
        qputenv(kUnplugVariable, "3");
        DevicePtr camera = OnlyCamera("unplug");
        QVERIFY(camera);
        const Run run = Play(camera.get(), "video/x-raw", "video/x-raw,format=RGB");
        int frames = 0;
        // The first three frames get the full wait; after them a short one is enough to see that
        // no fourth comes. The loop ends when Next has nothing, so a missing frame ends it early
        // and shows in the count.
        while (const std::optional<Frame> frame =
                   run.frames->Next(frames < 3 ? kFrameWait : kNoMoreFramesWithin)) {
            QVERIFY(Near(frame->image.pixel(0, 0), kTopLeft, 0));
            ++frames;
        }
        QCOMPARE(frames, 3);
        const MessagePtr error = WaitForError(run);
        QVERIFY(error);
        // The error must come from the camera's own element, not from one further down that failed
        // as a consequence.
        QCOMPARE(GST_MESSAGE_SRC(error.get()), GST_OBJECT(run.camera));
        GError* raw = nullptr;
        // The parsed error is a new copy that the caller has to free, so it goes straight into an
        // ErrorPtr.
        gst_message_parse_error(error.get(), &raw, nullptr);
        const ErrorPtr reason(raw);
        QVERIFY(g_error_matches(reason.get(), GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ));
    }

    void qvgaGivesOnlyAQuarter()
    {
        DevicePtr camera = OnlyCamera("qvga");
        QVERIFY(camera);
        // First what the device claims: nothing it offers has the full size. The run below then
        // shows that the frames keep to it.
        const CapsPtr offered(gst_device_get_caps(camera.get()));
        const CapsPtr full(gst_caps_from_string("video/x-raw,width=640,height=480"));
        QVERIFY(!gst_caps_can_intersect(offered.get(), full.get()));

        const Run run = Play(camera.get(), "video/x-raw", "video/x-raw,format=RGB");
        const std::optional<Frame> frame = run.frames->Next();
        QVERIFY(frame);
        QCOMPARE(frame->image.size(), QSize(kSmallWidth, kSmallHeight));
        QCOMPARE(frame->fps, 30);
        QVERIFY(Near(frame->image.pixel(kSmallWidth - 1, kSmallHeight - 1), kBottomRight, 0));
    }

    // The document session frame by frame: each page at rest as its scene, the hand over
    // the swap only, every page different, and the last one staying.
    void pagesSessionRestsSwapsAndEnds()
    {
        CPagesSession session = MakeSession();
        constexpr double kFrame = 1.0 / 15;
        std::vector<Pixels> scenes;
        for (int page = 0; page < kSessionPages; ++page) {
            scenes.push_back(session.Scene(page));
            const double rests = PageRestsAt(page);
            // The start of the rest, a moment within it and its last frame before the hand comes.
            for (const double t : {rests, rests + 1.5, rests + kPageRestSeconds - kFrame}) {
                // The second argument is the frame's number at 15 a second, which makes the noise
                // differ between frames; the scene itself follows from the time.
                const Pixels frame = session.FrameAt(t, std::uint64_t(t * 15));
                QCOMPARE(SessionPageAt(t), page);
                QCOMPARE(SkinPixels(frame), 0);
                QVERIFY2(MeanDifference(frame, scenes.back()) <= kSessionNoise,
                         qPrintable(QString::number(t)));
            }
            for (const Point& corner : SessionPageCorners(page))
                QVERIFY(corner.x > 16 && corner.x < kWidth - 16 && corner.y > 16 && corner.y < kHeight - 16);
            const Point centre{kSessionPlacements[page].centreX, kSessionPlacements[page].centreY};
            // Rows lie one after the other with three bytes a pixel, so this is the red value at
            // the page's centre.
            const std::size_t at = (std::size_t(centre.y) * kWidth + std::size_t(centre.x)) * 3;
            QVERIFY(scenes.back()[at] > 180);  // paper, not desk
            QCOMPARE(scenes.back()[0], std::uint8_t(kDesk.r * 1.12 + 0.5));
            if (page > 0)
                QVERIFY(MeanDifference(scenes[page - 1], scenes[page]) > 10);
        }
        // The hand is in the frame for the whole second between two pages, and only then.
        for (int swap = 0; swap + 1 < kSessionPages; ++swap) {
            const double from = PageRestsAt(swap) + kPageRestSeconds;
            // The small allowance is for the rounding errors that repeated adding of 1/15 gathers:
            // without it one step too many could be taken, at a time when the hand is already
            // gone.
            for (double t = from; t < from + kHandSeconds - 1e-9; t += kFrame) {
                QVERIFY(SessionHandAt(t));
                QVERIFY2(SkinPixels(session.FrameAt(t, 0)) > 1000, qPrintable(QString::number(t)));
            }
            // The page changes halfway through the hand's time, while the hand covers it: one
            // frame before the middle the old page is there, one frame after it the new one.
            QCOMPARE(SessionPageAt(from + kHandSeconds / 2 - kFrame), swap);
            QCOMPARE(SessionPageAt(from + kHandSeconds / 2 + kFrame), swap + 1);
        }
        // Long after the last swap; 900 is the frame number for 60 seconds at 15 frames a second.
        const Pixels later = session.FrameAt(60, 900);
        QCOMPARE(SkinPixels(later), 0);
        QVERIFY(MeanDifference(later, scenes.back()) <= kSessionNoise);
        // The noise moves from frame to frame, so no two frames are alike.
        const Pixels one = session.FrameAt(1, 15);
        QVERIFY(one != session.FrameAt(1, 16));
    }

    // At each size the camera offers, the session plays the same scene: each page's
    // corners where the scene is drawn, paper just inside them and desk just outside.
    void pagesCameraPlaysTheSessionLive_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("caps");
        QTest::newRow("640×480, the first size") << QSize(640, 480) << QByteArray("video/x-raw,format=I420");
        QTest::newRow("1280×960") << QSize(1280, 960)
                                  << QByteArray("video/x-raw,format=I420,width=1280,height=960");
        QTest::newRow("1920×1080") << QSize(1920, 1080)
                                   << QByteArray("video/x-raw,format=YUY2,width=1920,height=1080");
    }

    void pagesCameraPlaysTheSessionLive()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, caps);
        Pixels page;
        QVERIFY(ReadPagePicture(page));
        CPagesSession session(page, size.width(), size.height());
        for (int number = 0; number < kSessionPages; ++number) {
            const Pixels pixels = session.Scene(number);
            // The image only wraps the pixels, so they must outlive it. The line length is given
            // because the rows are packed without QImage's padding.
            const QImage scene(pixels.data(), size.width(), size.height(), size.width() * 3,
                               QImage::Format_RGB888);
            const Quad corners = SessionPageCorners(number, size.width(), size.height());
            // The midpoint of a diagonal, which relies on the corners running round the page, so
            // that 0 and 2 are opposite.
            const Point centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
            for (const Point& corner : corners) {
                // Gives the pixel on the line from the centre to a corner, where 1 is the corner
                // itself. For a corner 200 pixels away, 0.97 lies 6 pixels inside and 1.04 lies 8
                // pixels outside.
                const auto at = [&](double along) {
                    return scene.pixel(int(centre.x + (corner.x - centre.x) * along),
                                       int(centre.y + (corner.y - centre.y) * along));
                };
                QVERIFY2(qGray(at(0.97)) > 150, qPrintable(Describe(at(0.97))));
                QVERIFY2(Near(at(1.04), kDesk, 16), qPrintable(Describe(at(1.04))));
            }
        }

        DevicePtr camera = OnlyCamera("pages");
        QVERIFY(camera);
        const QByteArray sinkCaps = QStringLiteral("video/x-raw,format=RGB,width=%1,height=%2")
                                        .arg(size.width())
                                        .arg(size.height())
                                        .toLatin1();
        const Run run = Play(camera.get(), caps.constData(), sinkCaps.constData());
        const std::optional<Frame> first = run.frames->Next();
        const std::optional<Frame> second = run.frames->Next();
        QVERIFY(first && second);
        QCOMPARE(first->image.size(), size);
        QCOMPARE(first->fps, 15);
        const Pixels scene = session.Scene(0);
        // The session opens with its first page at rest, so the first frame must be that scene. It
        // may differ by the noise and by what the YUV format costs.
        const double off = MeanDifference(RgbOf(first->image), scene);
        QVERIFY2(off < kSessionNoise + kYuvTolerance, qPrintable(QString::number(off)));
        QVERIFY(RgbOf(first->image) != RgbOf(second->image));
    }

    // A still of the page as the program would write it, read back by the real reader.
    // Each size once in each format it comes in, at its one rate, as the camera lists them.
    void docamOffersWhatADocumentCameraDoes()
    {
        DevicePtr camera = OnlyCamera("docam");
        QVERIFY(camera);
        const CapsPtr offered(gst_device_get_caps(camera.get()));
        QStringList modes;
        for (guint i = 0; i < gst_caps_get_size(offered.get()); ++i) {
            const GstStructure* mode = gst_caps_get_structure(offered.get(), i);
            int width = 0, height = 0, rateN = 0, rateD = 0;
            // These calls fail on a range or a list, so each mode has to name one size and, below,
            // one rate.
            QVERIFY(gst_structure_get_int(mode, "width", &width) &&
                    gst_structure_get_int(mode, "height", &height));
            QVERIFY(gst_structure_get_fraction(mode, "framerate", &rateN, &rateD));
            // JPEG modes have no format field, which comes back as null and is written as a dash.
            const char* format = gst_structure_get_string(mode, "format");
            modes << QStringLiteral("%1 %2 %3×%4 %5/%6")
                         .arg(QLatin1String(gst_structure_get_name(mode)),
                              QLatin1String(format ? format : "-"))
                         .arg(width)
                         .arg(height)
                         .arg(rateN)
                         .arg(rateD);
        }
        QCOMPARE(modes, (QStringList{
                            QStringLiteral("video/x-raw YUY2 1280×720 10/1"),
                            QStringLiteral("video/x-raw YUY2 640×480 30/1"),
                            QStringLiteral("image/jpeg - 3264×2448 15/1"),
                            QStringLiteral("image/jpeg - 2592×1944 15/1"),
                            QStringLiteral("image/jpeg - 1920×1080 30/1"),
                            QStringLiteral("image/jpeg - 1280×960 30/1"),
                            QStringLiteral("image/jpeg - 640×480 30/1"),
                        }));
    }

    void docamRefusesWhatItDoesNotOffer_data()
    {
        QTest::addColumn<QByteArray>("caps");
        // Each row asks for something near to what is offered: 1920×1080 comes only as JPEG,
        // 1280×720 only raw, and raw 640×480 only at 30 frames a second.
        QTest::newRow("raw at full size") << QByteArray("video/x-raw,width=3264,height=2448");
        QTest::newRow("raw 1920×1080") << QByteArray("video/x-raw,width=1920,height=1080");
        QTest::newRow("JPEG 1280×720") << QByteArray("image/jpeg,width=1280,height=720");
        QTest::newRow("raw 640×480 at 15/1") << QByteArray("video/x-raw,width=640,height=480,framerate=15/1");
    }

    void docamRefusesWhatItDoesNotOffer()
    {
        QFETCH(QByteArray, caps);
        DevicePtr camera = OnlyCamera("docam");
        QVERIFY(camera);
        const CapsPtr offered(gst_device_get_caps(camera.get()));
        QVERIFY(
            !gst_caps_can_intersect(offered.get(), CapsPtr(gst_caps_from_string(caps.constData())).get()));
        const Run run = Play(camera.get(), caps.constData(), nullptr);
        // The pipeline was linked without checking caps, so the refusal shows up as an error on
        // the bus once the camera tries to settle on a format. After it, not a single frame may be
        // waiting.
        QVERIFY(WaitForError(run));
        QVERIFY(!run.frames->Next(std::chrono::seconds(0)));
    }

    // Every JPEG frame is a baseline 4:2:2 picture of the page at the negotiated size, and
    // the frames without Huffman tables decode, with the standard tables put back, to the
    // very same picture.
    void docamSendsJpegsOfThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QByteArray>("without");  // how the tables are left out, or empty
        const QSize full(kDocamFullWidth, kDocamFullHeight);
        QTest::newRow("3264×2448") << full << 15 << QByteArray();
        QTest::newRow("2592×1944") << QSize(2592, 1944) << 15 << QByteArray();
        QTest::newRow("1920×1080") << QSize(1920, 1080) << 30 << QByteArray();
        QTest::newRow("1280×960") << QSize(1280, 960) << 30 << QByteArray();
        QTest::newRow("640×480") << QSize(640, 480) << 30 << QByteArray();
        QTest::newRow("3264×2448 without tables, by the variable") << full << 15 << QByteArray("variable");
        QTest::newRow("1280×960 without tables, by the property")
            << QSize(1280, 960) << 30 << QByteArray("property");
    }

    void docamSendsJpegsOfThePage()
    {
        QFETCH(QSize, size);
        QFETCH(int, rate);
        QFETCH(QByteArray, without);
        if (without == "variable")
            qputenv(kNoHuffmanVariable, "1");
        DevicePtr camera = OnlyCamera("docam");
        QVERIFY(camera);
        // Made here and not by Play, so that the property can be set between the element's
        // creation and the start of the pipeline.
        GstElement* element = gst_device_create_element(camera.get(), nullptr);
        if (without == "property")
            g_object_set(element, "no-huffman-tables", TRUE, nullptr);
        const QByteArray caps =
            QStringLiteral("image/jpeg,width=%1,height=%2").arg(size.width()).arg(size.height()).toLatin1();
        // Declared outside the block so that it outlives the pipeline, which is stopped at the
        // block's end. The second camera further down then doesn't compete with this one for the
        // processor.
        std::optional<Frame> frame;
        {
            const Run run = PlayElement(element, caps.constData(), nullptr);
            frame = run.frames->Next(kFirstJpegWait);
            QVERIFY(frame);
            const std::optional<Frame> next = run.frames->Next();
            QVERIFY(next);
            QCOMPARE(next->jpeg, frame->jpeg);  // the picture is still
            QCOMPARE(next->pts - frame->pts, GST_SECOND / rate);
        }
        QCOMPARE(frame->size, size);
        QCOMPARE(frame->fps, rate);

        const JpegLayout layout = ReadLayout(frame->jpeg);
        QVERIFY(layout.baseline);
        QCOMPARE(layout.size, size);
        // Luma twice as dense across as either chroma component, and equally dense down: that is
        // 4:2:2.
        QCOMPARE(layout.sampling, (QList<QPair<int, int>>{{2, 1}, {1, 1}, {1, 1}}));
        // Four segments: one table for DC and one for AC values, for luma and chroma each.
        QCOMPARE(layout.huffmanTables, without.isEmpty() ? 4 : 0);
        QVERIFY(layout.scan > 0);

        QImage picture = Decode(frame->jpeg);
        QCOMPARE(picture.size(), size);
        const QString fault = DocumentSceneFault(picture);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (size.height() == kDocamFullHeight) {
            // The page as drawn, pixel for pixel, less what the encoding loses.
            Pixels drawn;
            QVERIFY(ReadDocumentPicture(drawn));
            // At 3264×2448 the page is 1662×2350 pixels at (801, 49). The drawn picture must have
            // just this size, as a mismatch counts as 255 and fails the check below.
            const DocumentPlace page = ExpectedPage(size.width(), size.height());
            const Pixels sent = RgbOf(picture.copy(page.left, page.top, page.width, page.height));
            const double off = MeanDifference(sent, drawn);
            qInfo("the full-size frame is %.2f a channel off the page as drawn", off);
            QVERIFY2(off < 3, qPrintable(QString::number(off)));
        }
        if (without.isEmpty())
            return;

        // The same frame with its tables, from a camera that sends them.
        qunsetenv(kNoHuffmanVariable);
        DevicePtr whole = OnlyCamera("docam");
        QVERIFY(whole);
        const Run run = Play(whole.get(), caps.constData(), nullptr);
        const std::optional<Frame> complete = run.frames->Next(kFirstJpegWait);
        QVERIFY(complete);
        QVERIFY(complete->jpeg != frame->jpeg);
        const QByteArray tables = StandardHuffmanTables();
        QVERIFY(!tables.isEmpty());
        // The tables go in right before the start of scan, since a decoder must have them before
        // the data that uses them.
        const QByteArray mended = frame->jpeg.left(layout.scan) + tables + frame->jpeg.mid(layout.scan);
        QCOMPARE(ReadLayout(mended).huffmanTables, 4);
        const QImage reference = Decode(complete->jpeg);
        QVERIFY(!reference.isNull());
        QCOMPARE(Decode(mended), reference);
        // libjpeg-turbo itself takes the standard tables for a frame that has none.
        QCOMPARE(picture, reference);
    }

    // Asked for damaged frames, the document camera sends each frame but one in four
    // damaged, the first ones among them: libjpeg decodes them only with a warning.
    void docamSendsDamagedFramesWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("byProperty");
        QTest::newRow("cut short, by the variable") << QByteArray("cut") << false;
        QTest::newRow("corrupt, by the variable") << QByteArray("corrupt") << false;
        QTest::newRow("corrupt, by the property") << QByteArray("corrupt") << true;
        QTest::newRow("none") << QByteArray("none") << false;
    }

    void docamSendsDamagedFramesWhenAsked()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, byProperty);
        if (!byProperty)
            qputenv(kDamagedFramesVariable, damage);
        // Runs on each way out, a failed check included. It is needed because init() leaves this
        // variable alone.
        const auto restore = qScopeGuard([] { qunsetenv(kDamagedFramesVariable); });
        DevicePtr camera = OnlyCamera("docam");
        QVERIFY(camera);
        GstElement* element = gst_device_create_element(camera.get(), nullptr);
        if (byProperty)
            g_object_set(element, "damaged-frames", damage.constData(), nullptr);
        const QSize size(1280, 960);
        const Run run = PlayElement(element, "image/jpeg,width=1280,height=960", nullptr);
        const auto expected = fakecam::DamageFromName(damage.toStdString());
        QVERIFY(expected);
        // Two full rounds of the pattern, so that both the damaged frames and the undamaged ones
        // come up again after the first round.
        for (guint64 number = 0; number < 2 * fakecam::kCleanFrameEvery; ++number) {
            const std::optional<Frame> frame = run.frames->Next(kFirstJpegWait);
            QVERIFY(frame);
            // The number decides whether a frame should be damaged, so the frames must arrive
            // without a gap from 0 on; one dropped from the catcher's queue would be noticed here.
            QCOMPARE(frame->number, number);
            const Decoded decoded = DecodeWarnings(frame->jpeg, size);
            QCOMPARE(decoded, fakecam::IsDamagedFrame(*expected, number) ? Decoded::Damaged : Decoded::Whole);
        }
    }

    void docamSendsRawFramesOfThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rate");
        QTest::newRow("640×480") << QSize(640, 480) << 30;
        QTest::newRow("1280×720") << QSize(1280, 720) << 10;
    }

    void docamSendsRawFramesOfThePage()
    {
        QFETCH(QSize, size);
        QFETCH(int, rate);
        DevicePtr camera = OnlyCamera("docam");
        QVERIFY(camera);
        const QByteArray caps =
            QStringLiteral("video/x-raw,width=%1,height=%2").arg(size.width()).arg(size.height()).toLatin1();
        const Run run = Play(camera.get(), caps.constData(), "video/x-raw,format=RGB");
        // Waits as long as for a first JPEG, since this camera prepares its picture for a size
        // when it is first asked for it.
        const std::optional<Frame> frame = run.frames->Next(kFirstJpegWait);
        QVERIFY(frame);
        QCOMPARE(frame->image.size(), size);
        QCOMPARE(frame->fps, rate);
        const QString fault = DocumentSceneFault(frame->image);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void pageStillIsReadable()
    {
        DevicePtr camera = OnlyCamera("page");
        QVERIFY(camera);
        const Run run = Play(camera.get(), "video/x-raw", "video/x-raw,format=RGB,width=640,height=480");
        const std::optional<Frame> frame = run.frames->Next();
        QVERIFY(frame);
        // Deleted with its contents when the test returns, so it has to live through both runs of
        // the recogniser.
        QTemporaryDir dir;
        const QString still = dir.filePath(QStringLiteral("page.jpg"));
        QVERIFY(frame->image.save(still, "JPEG", 75));

        const QString english = Recognise(still, QStringLiteral("eng"));
        for (std::string_view word : kPageEnglishKeyWords)
            QVERIFY2(english.contains(QLatin1String(word.data(), qsizetype(word.size()))),
                     qPrintable(english));
        QString chinese = Recognise(still, QStringLiteral("chi_sim"));
        // Tesseract may put spaces between Chinese characters, and a word can be broken over two
        // lines, so white space is removed before the words are looked for.
        chinese.remove(QRegularExpression(QStringLiteral("\\s")));
        for (std::string_view word : kPageChineseKeyWords)
            QVERIFY2(chinese.contains(QString::fromUtf8(word.data(), qsizetype(word.size()))),
                     qPrintable(chinese));
    }
};

// Makes a QCoreApplication, so the test runs without a display; QImage needs none. The include
// after it brings in the code moc makes for a Q_OBJECT class that is declared in a source file.
QTEST_GUILESS_MAIN(FakeCameraTest)
#include "tst_FakeCamera.moc"
