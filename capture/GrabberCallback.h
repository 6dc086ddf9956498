#pragma once
// The two pieces that work on the video stream: the frame grabber, which turns the next
// frame into a JPEG still when one is requested, and the black-and-white transform, which
// turns every frame grey in place while the process-wide switch is on. Both run on the
// pipeline's streaming thread; the window asks for stills and flips the switch on the GUI
// thread.

#include "capture/Results.h"
#include "jpeg/JpegFile.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {
class CWindowChannel;
}

namespace capture {
class CJpegFrameDecoder;
}

namespace capture {

// The classic frame, which BufferCB takes: 640 × 480 pixels of blue, green and red bytes,
// 1,920 bytes a row, bottom row first. The pipeline's frames come at the camera's own size
// through FrameCB.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kFrameBytesPerPixel = 3;
constexpr int kFrameStride = kFrameWidth * kFrameBytesPerPixel;
constexpr qint32 kFrameBytes = kFrameStride * kFrameHeight;

constexpr int kStillQuality = 75;

// What the transform callback is handed for each frame: where its pixels are and how they
// lie. The callback only ever touches width × height pixels of three bytes, rows stride
// bytes apart. A frame that lies top row first in memory is described from its last row
// with a negative stride, so the callback still walks it bottom row first.
struct CFrameHeader {
    unsigned char* imageData = nullptr;  // the first row the callback sees
    int width = 0;
    int height = 0;
    int widthStep = 0;  // bytes from one row to the next
};

// A frame as the pipeline hands it on: packed BGR, top row first, and for a camera that
// sends JPEG also the camera's own frame, of which the BGR picture is a reduced decode.
struct CFrameView {
    const unsigned char* data = nullptr;
    qint32 length = 0;  // bytes at data; a frame shorter than stride × height lacks its last rows
    int width = 0;
    int height = 0;
    int stride = 0;
    const unsigned char* jpeg = nullptr;  // the camera's JPEG frame, or null
    qint32 jpegLength = 0;
};

}  // namespace capture

// The black-and-white switch: 0 off, anything else on. Belongs to no window and no
// pipeline, so it keeps its value from one opening of the video window to the next.
extern std::atomic<int> g_blackWhite;

// The transform callback: `image` is a capture::CFrameHeader. While g_blackWhite is on,
// each pixel becomes v = (green + red) / 2 in all three bytes; blue does not count.
void BlackWhiteTransform(void* image);

class CGrabberCallback {
public:
    // Runs on the streaming thread once a taken request has been written (or failed):
    // the request's number, the path actually written and whether the file was written
    // whole. A still that failed has been told to the user and left no file behind.
    using StillDone = std::function<void(quint64 request, const QString& path, bool written)>;

    explicit CGrabberCallback(int width = capture::kFrameWidth, int height = capture::kFrameHeight);
    ~CGrabberCallback();
    CGrabberCallback(const CGrabberCallback&) = delete;
    CGrabberCallback& operator=(const CGrabberCallback&) = delete;

    // Set before frames flow; called for every still taken.
    void SetStillDone(StillDone done) { m_stillDone = std::move(done); }

    // How the buffers handed to BufferCB lie in memory. The stills are always made from
    // the frame bottom row first: buffers that come top row first are turned over as they
    // are copied for a still, so a frame without a request is never touched.
    enum class RowOrder { BottomFirst, TopFirst };
    // Set before frames flow; BottomFirst unless set.
    void SetRowOrder(RowOrder order) { m_rowOrder = order; }

    // Set before frames flow: the channel of the window the stills are taken for. Once it
    // closes, the writer's error boxes no longer hold the streaming thread, so the window
    // can stop the pipeline even while a still is failing.
    void SetOwnerChannel(std::shared_ptr<platform::CWindowChannel> channel)
    {
        m_ownerChannel = std::move(channel);
    }

    // Any thread. Asks for one still of the next frame, resampled to width × height, at
    // `path`; a request not yet taken is replaced. Returns the request's number. A width
    // and height of 0 ask for the frame at its own size (the camera's JPEG frame decoded
    // whole where there is one), never a scaled copy.
    quint64 RequestStill(const QString& path, int width, int height);
    quint64 RequestStill(const QString& path) { return RequestStill(path, 0, 0); }

    // Streaming thread. Does nothing: frames come through BufferCB.
    capture::HRESULT SampleCB(double time, void* sample);

    // Streaming thread, once per frame. Without a pending request it returns at once;
    // otherwise it takes the request, copies and resamples the frame and writes the still.
    // A null buffer (E_POINTER) or no memory for the copy (E_OUTOFMEMORY) leaves the
    // request pending.
    capture::HRESULT BufferCB(double time, const unsigned char* buffer, qint32 length);

    // Streaming thread, once per frame of any size: as BufferCB, for a frame that says how
    // it lies. Nothing past `length` bytes (or the JPEG's own length) is ever read. A
    // camera's JPEG frame that decodes only with a warning (cut short, corrupt) or not at
    // all gives no still: the request stays pending for the next frame.
    capture::HRESULT FrameCB(double time, const capture::CFrameView& frame);

    // GUI thread.
    static void SetBlackWhite(int value);

private:
    struct Request {
        QString path;
        int width = 0;
        int height = 0;
        quint64 number = 0;
    };
    struct FrameDeleter {
        void operator()(unsigned char* frame) const { std::free(frame); }
    };
    using StillBuffer = std::unique_ptr<unsigned char, FrameDeleter>;

    // How a still's pixels lie: as the writer takes a frame (bottom row first, rows padded
    // to four bytes), or upright (top row first, rows packed), both blue-green-red.
    enum class StillLayout { Frame, Upright };

    bool TakeRequest(Request* request);
    bool CopyFrame(const unsigned char* buffer, qint32 length);
    // The still at the frame's own size, upright; none, and `damaged` set, when the
    // camera's JPEG frame did not decode cleanly.
    StillBuffer FullSizeStill(const capture::CFrameView& frame, int* width, int* height, bool* damaged);
    // Writes the still under a name of its own, and tells a failure: the writer's own box
    // where it shows one, else one box here; a file it could not write whole is removed.
    void WriteStill(const Request& request, qint32 length);
    void WriteImage(const Request& request, StillBuffer image, int width, int height, StillLayout layout);
    // An upright still is written as it lies, its red and blue exchanged in place.
    int Write(const QString& path, unsigned char* image, int width, int height, StillLayout layout);
    StillBuffer ResampledStill(const Request& request, qint32 length) const;

    // The request, handed over as one unit under m_lock.
    std::mutex m_lock;
    int m_nWidth;
    int m_nHeight;
    std::atomic<int> m_bRequested{0};  // read without the lock for the idle frame's one test
    QString m_strPath;
    quint64 m_nRequests = 0;

    // Streaming thread only.
    JpegFile m_writer;
    std::unique_ptr<capture::CJpegFrameDecoder> m_decoder;  // made for the first JPEG still
    unsigned char* m_pFrame = nullptr;
    qint32 m_nFrameCapacity = 0;
    StillDone m_stillDone;
    std::shared_ptr<platform::CWindowChannel> m_ownerChannel;
    RowOrder m_rowOrder = RowOrder::BottomFirst;
};

namespace capture {

// Grey in place, as the transform makes frames grey: v = (green + red) / 2 in all three
// bytes of `width` × `height` pixels, rows `stride` bytes apart.
void MakeGrey(unsigned char* pixels, int width, int height, std::ptrdiff_t stride);

// Nearest-neighbour resampling of a 640 × 480 frame copy of `length` bytes into
// `destination`, `height` rows of `stride` bytes (the writer's layout). Single-precision
// scale factors as the camera's stills have always used; pixels that fall outside the
// frame, or past the end of a short copy, are white.
void ResampleFrame(const unsigned char* frame, qint32 length, unsigned char* destination, int width,
                   int height, std::size_t stride);

// Rows of a still: three bytes a pixel, padded to a multiple of four.
std::size_t StillStride(int width);

}  // namespace capture
