#include "capture/GrabberCallback.h"

#include "library/StillName.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

std::atomic<int> g_blackWhite{0};

namespace capture {
namespace {

// The single-precision numbers nearest to 1 / 640 and 1 / 480: the scale factors are made
// from them in single precision, so the stills keep the pixels they have always taken.
constexpr float kInverseFrameWidth = 0.0015625f;
constexpr float kInverseFrameHeight = 0.0020833334f;
constexpr unsigned char kWhite = 0xFF;

// Where source column or row `index` of a still of `size` comes from, before the range
// test: index / (size × factor) + 0.5, truncated.
long SourceIndex(int index, int size, float inverseFrameSize)
{
    const float scale = float(size) * inverseFrameSize;
    return static_cast<long>(index / double(scale) + 0.5);
}

struct FrameDeleter {
    void operator()(unsigned char* frame) const { std::free(frame); }
};
using StillBuffer = std::unique_ptr<unsigned char, FrameDeleter>;

}  // namespace

std::size_t StillStride(int width)
{
    return (std::size_t(width) * kFrameBytesPerPixel + 3) / 4 * 4;
}

void ResampleFrame(const unsigned char* frame, qint32 length, unsigned char* destination, int width,
                   int height, std::size_t stride)
{
    // Each column's source offset within a row, or -1 for white, once per still.
    std::vector<long> columns(static_cast<std::size_t>(width));
    for (int j = 0; j < width; ++j) {
        const long c = SourceIndex(j, width, kInverseFrameWidth);
        columns[std::size_t(j)] = (c >= 0 && c < kFrameWidth) ? c * kFrameBytesPerPixel : -1;
    }
    for (int i = 0; i < height; ++i) {
        unsigned char* out = destination + std::size_t(i) * stride;
        const long r = SourceIndex(i, height, kInverseFrameHeight);
        const bool rowInside = r >= 0 && r < kFrameHeight;
        for (int j = 0; j < width; ++j, out += kFrameBytesPerPixel) {
            const long column = columns[std::size_t(j)];
            // A copy shorter than a whole frame lacks its last pixels: they count as outside.
            const long offset = r * kFrameStride + column;
            if (rowInside && column >= 0 && offset + kFrameBytesPerPixel <= length) {
                std::memcpy(out, frame + offset, kFrameBytesPerPixel);
            } else {
                std::memset(out, kWhite, kFrameBytesPerPixel);
            }
        }
    }
}

}  // namespace capture

using namespace capture;

void BlackWhiteTransform(void* image)
{
    const auto* header = static_cast<const CFrameHeader*>(image);
    if (!header || !header->imageData || g_blackWhite.load(std::memory_order_relaxed) == 0)
        return;
    for (int y = 0; y < header->height; ++y) {
        unsigned char* pixel = header->imageData + std::size_t(y) * header->widthStep;
        unsigned char* const end = pixel + std::size_t(header->width) * kFrameBytesPerPixel;
        for (; pixel != end; pixel += kFrameBytesPerPixel) {
            const unsigned char v = static_cast<unsigned char>((int(pixel[1]) + int(pixel[2])) / 2);
            pixel[0] = v;
            pixel[1] = v;
            pixel[2] = v;
        }
    }
}

CGrabberCallback::CGrabberCallback(int width, int height) : m_nWidth(width), m_nHeight(height) {}

CGrabberCallback::~CGrabberCallback()
{
    std::free(m_pFrame);
}

quint64 CGrabberCallback::RequestStill(const QString& path, int width, int height)
{
    std::lock_guard lock(m_lock);
    m_strPath = path;
    m_nWidth = width;
    m_nHeight = height;
    m_bRequested.store(1, std::memory_order_relaxed);
    return ++m_nRequests;
}

void CGrabberCallback::SetBlackWhite(int value)
{
    g_blackWhite.store(value, std::memory_order_relaxed);
}

HRESULT CGrabberCallback::SampleCB(double, void*)
{
    return S_OK;
}

bool CGrabberCallback::CopyFrame(const unsigned char* buffer, qint32 length)
{
    // The copy only grows: it is reused for later stills and never shrinks.
    if (m_nFrameCapacity < length) {
        std::free(m_pFrame);
        m_pFrame = nullptr;
        m_nFrameCapacity = 0;
    }
    if (!m_pFrame) {
        m_pFrame = static_cast<unsigned char*>(std::malloc(std::size_t(std::max(length, 1))));
        if (!m_pFrame) {
            m_nFrameCapacity = 0;
            return false;
        }
        m_nFrameCapacity = length;
    }
    if (length > 0)
        std::memcpy(m_pFrame, buffer, std::size_t(length));
    return true;
}

HRESULT CGrabberCallback::BufferCB(double, const unsigned char* buffer, qint32 length)
{
    // The idle frame's one test, without the lock; the request is then taken under it.
    if (m_bRequested.load(std::memory_order_relaxed) == 0)
        return S_OK;
    if (!buffer)
        return E_POINTER;
    if (!CopyFrame(buffer, length))
        return E_OUTOFMEMORY;

    Request request;
    {
        std::lock_guard lock(m_lock);
        if (m_bRequested.load(std::memory_order_relaxed) == 0)
            return S_OK;
        request = {m_strPath, m_nWidth, m_nHeight, m_nRequests};
        m_bRequested.store(0, std::memory_order_relaxed);
    }
    WriteStill(request, length);
    return S_OK;
}

void CGrabberCallback::WriteStill(const Request& request, qint32 length)
{
    QString written = request.path;
    bool ok = false;
    const std::size_t stride = request.width > 0 ? StillStride(request.width) : 0;
    // The writer reads stride × height bytes of whatever it is given, so it is handed a
    // frame only when the buffer really holds that many.
    const bool sizeValid = request.width > 0 && request.height > 0 &&
                           stride <= std::numeric_limits<std::size_t>::max() / std::size_t(request.height);
    StillBuffer image(
        sizeValid ? static_cast<unsigned char*>(std::malloc(stride * std::size_t(request.height))) : nullptr);
    if (image) {
        ResampleFrame(m_pFrame, length, image.get(), request.width, request.height, stride);
        if (const QString claimed = ClaimStillPath(request.path); !claimed.isEmpty())
            written = claimed;
        ok = m_writer.WriteFrame(written, image.get(), 1, kStillQuality, quint32(request.width),
                                 quint32(request.height)) == 1;
    }
    image.reset();
    if (m_stillDone)
        m_stillDone(request.number, written, ok);
}
