#include "capture/GrabberCallback.h"

#include "capture/JpegFrames.h"

#include "library/StillName.h"
#include "platform/ModalBoxes.h"
#include "platform/WindowChannel.h"

#include <QFile>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

std::atomic<int> g_blackWhite{0};

namespace {

// A still that failed without a box of the writer's own (no file could be made, no memory).
const QString kCantSaveStillText = QStringLiteral("无法保存文件：");
const QString kErrorCaption = QStringLiteral("错误");

}  // namespace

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

}  // namespace

std::size_t StillStride(int width)
{
    return (std::size_t(width) * kFrameBytesPerPixel + 3) / 4 * 4;
}

namespace {

// Nearest neighbour from a frame of `frameWidth` × `frameHeight`, rows `frameStride` bytes
// apart, of which `length` bytes are there; the factors are single precision, as the
// classic frame's stills have always been made (for 640 × 480 they are the constants of
// old: 1 / 640 and 1 / 480 rounded to single precision).
void Resample(const unsigned char* frame, qint32 length, int frameWidth, int frameHeight,
              std::size_t frameStride, unsigned char* destination, int width, int height, std::size_t stride)
{
    const float inverseWidth = frameWidth == kFrameWidth ? kInverseFrameWidth : 1.0f / float(frameWidth);
    const float inverseHeight = frameHeight == kFrameHeight ? kInverseFrameHeight : 1.0f / float(frameHeight);
    // Each column's source offset within a row, or -1 for white, once per still.
    std::vector<long> columns(static_cast<std::size_t>(width));
    for (int j = 0; j < width; ++j) {
        const long c = SourceIndex(j, width, inverseWidth);
        columns[std::size_t(j)] = (c >= 0 && c < frameWidth) ? c * kFrameBytesPerPixel : -1;
    }
    for (int i = 0; i < height; ++i) {
        unsigned char* out = destination + std::size_t(i) * stride;
        const long r = SourceIndex(i, height, inverseHeight);
        const bool rowInside = r >= 0 && r < frameHeight;
        for (int j = 0; j < width; ++j, out += kFrameBytesPerPixel) {
            const long column = columns[std::size_t(j)];
            // A copy shorter than a whole frame lacks its last pixels: they count as outside.
            const long offset = r * long(frameStride) + column;
            if (rowInside && column >= 0 && offset + kFrameBytesPerPixel <= length) {
                std::memcpy(out, frame + offset, kFrameBytesPerPixel);
            } else {
                std::memset(out, kWhite, kFrameBytesPerPixel);
            }
        }
    }
}

}  // namespace

void ResampleFrame(const unsigned char* frame, qint32 length, unsigned char* destination, int width,
                   int height, std::size_t stride)
{
    Resample(frame, length, kFrameWidth, kFrameHeight, kFrameStride, destination, width, height, stride);
}

}  // namespace capture

using namespace capture;

namespace {

// One pixel: v = (green + red) / 2, rounded down, into all three bytes.
inline void GreyPixel(unsigned char* pixel)
{
    const unsigned char v = static_cast<unsigned char>((int(pixel[1]) + int(pixel[2])) / 2);
    pixel[0] = v;
    pixel[1] = v;
    pixel[2] = v;
}

void GreyRowPlain(unsigned char* row, int width)
{
    for (int x = 0; x < width; ++x, row += kFrameBytesPerPixel)
        GreyPixel(row);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels (48 bytes) at a time with byte shuffles, so the grey conversion costs
// about what a copy of the frame costs. Processors without SSSE3 take the plain loop.
constexpr int kBlockPixels = 16;

__attribute__((target("ssse3"))) void GreyRowShuffled(unsigned char* row, int width)
{
    const auto pick = [](auto... lanes) { return _mm_setr_epi8(static_cast<char>(lanes)...); };
    constexpr int z = -1;  // a lane the shuffle leaves zero
    // Greens and reds of the 16 pixels, gathered from the three 16-byte parts of the block.
    const __m128i greenA = pick(1, 4, 7, 10, 13, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i greenB = pick(z, z, z, z, z, 0, 3, 6, 9, 12, 15, z, z, z, z, z);
    const __m128i greenC = pick(z, z, z, z, z, z, z, z, z, z, z, 2, 5, 8, 11, 14);
    const __m128i redA = pick(2, 5, 8, 11, 14, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i redB = pick(z, z, z, z, z, 1, 4, 7, 10, 13, z, z, z, z, z, z);
    const __m128i redC = pick(z, z, z, z, z, z, z, z, z, z, 0, 3, 6, 9, 12, 15);
    // Each output byte k of the block takes grey value k / 3.
    const __m128i spreadA = pick(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spreadB = pick(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spreadC = pick(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m128i lowBit = _mm_set1_epi8(1);

    int x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels, row += kBlockPixels * kFrameBytesPerPixel) {
        auto* parts = reinterpret_cast<__m128i*>(row);
        const __m128i a = _mm_loadu_si128(parts);
        const __m128i b = _mm_loadu_si128(parts + 1);
        const __m128i c = _mm_loadu_si128(parts + 2);
        const __m128i green =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, greenA), _mm_shuffle_epi8(b, greenB)),
                         _mm_shuffle_epi8(c, greenC));
        const __m128i red = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, redA), _mm_shuffle_epi8(b, redB)),
                                         _mm_shuffle_epi8(c, redC));
        // The byte average rounds up; taking off the lost low bit rounds it down.
        const __m128i grey =
            _mm_sub_epi8(_mm_avg_epu8(green, red), _mm_and_si128(_mm_xor_si128(green, red), lowBit));
        _mm_storeu_si128(parts, _mm_shuffle_epi8(grey, spreadA));
        _mm_storeu_si128(parts + 1, _mm_shuffle_epi8(grey, spreadB));
        _mm_storeu_si128(parts + 2, _mm_shuffle_epi8(grey, spreadC));
    }
    GreyRowPlain(row, width - x);
}

using GreyRow = void (*)(unsigned char*, int);

GreyRow ChooseGreyRow()
{
    return __builtin_cpu_supports("ssse3") ? GreyRowShuffled : GreyRowPlain;
}
#else
using GreyRow = void (*)(unsigned char*, int);

GreyRow ChooseGreyRow()
{
    return GreyRowPlain;
}
#endif

}  // namespace

void capture::MakeGrey(unsigned char* pixels, int width, int height, std::ptrdiff_t stride)
{
    static const GreyRow greyRow = ChooseGreyRow();
    // The padding between rows is not touched.
    for (int y = 0; y < height; ++y)
        greyRow(pixels + std::ptrdiff_t(y) * stride, width);
}

void BlackWhiteTransform(void* image)
{
    const auto* header = static_cast<const CFrameHeader*>(image);
    if (!header || !header->imageData || g_blackWhite.load(std::memory_order_relaxed) == 0)
        return;
    // The frame's own size and row stride, which is negative for a frame walked from its
    // last row in memory.
    MakeGrey(header->imageData, header->width, header->height, header->widthStep);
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

namespace {

// A frame that lies top row first, copied bottom row first: row r of the copy is row
// height - 1 - r of the buffer, and whatever follows the frame is copied as it is. A
// buffer shorter than a frame holds only the picture's top rows, which a bottom-first copy
// of that length could not hold: its copy is white, as pixels missing from a frame are.
void CopyRowsTurnedOver(const unsigned char* buffer, qint32 length, unsigned char* copy)
{
    if (length <= 0)
        return;
    if (length < kFrameBytes) {
        std::memset(copy, kWhite, std::size_t(length));
        return;
    }
    for (int row = 0; row < kFrameHeight; ++row)
        std::memcpy(copy + std::size_t(row) * kFrameStride,
                    buffer + std::size_t(kFrameHeight - 1 - row) * kFrameStride, kFrameStride);
    std::memcpy(copy + kFrameBytes, buffer + kFrameBytes, std::size_t(length - kFrameBytes));
}

}  // namespace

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
    if (m_rowOrder == RowOrder::TopFirst)
        CopyRowsTurnedOver(buffer, length, m_pFrame);
    else if (length > 0)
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
    if (!TakeRequest(&request))
        return S_OK;
    WriteStill(request, length);
    return S_OK;
}

bool CGrabberCallback::TakeRequest(Request* request)
{
    std::lock_guard lock(m_lock);
    if (m_bRequested.load(std::memory_order_relaxed) == 0)
        return false;
    *request = {m_strPath, m_nWidth, m_nHeight, m_nRequests};
    m_bRequested.store(0, std::memory_order_relaxed);
    return true;
}

namespace {

// A full-size still lies top row first with its rows packed: the writer compresses it as it
// is, where a frame in the writer's bottom-up layout would cost a second frame's copy.
std::size_t UprightRowBytes(int width)
{
    return std::size_t(width) * kFrameBytesPerPixel;
}

// The frame's rows, top first, of which `length` bytes are there, into `still` packed;
// rows the buffer lacks are white.
void CopyUpright(const CFrameView& frame, unsigned char* still)
{
    const std::size_t rowBytes = UprightRowBytes(frame.width);
    for (int row = 0; row < frame.height; ++row) {
        unsigned char* out = still + std::size_t(row) * rowBytes;
        const std::size_t start = std::size_t(row) * std::size_t(frame.stride);
        if (frame.data && start + rowBytes <= std::size_t(std::max(frame.length, 0)))
            std::memcpy(out, frame.data + start, rowBytes);
        else
            std::memset(out, kWhite, rowBytes);
    }
}

bool SizeFits(int width, int height)
{
    return width > 0 && height > 0 &&
           StillStride(width) <= std::numeric_limits<std::size_t>::max() / std::size_t(height);
}

// Room for an upright still, from malloc; null when the size can't be held.
unsigned char* AllocateUpright(int width, int height)
{
    return SizeFits(width, height)
               ? static_cast<unsigned char*>(std::malloc(UprightRowBytes(width) * std::size_t(height)))
               : nullptr;
}

}  // namespace

HRESULT CGrabberCallback::FrameCB(double time, const CFrameView& frame)
{
    if (m_bRequested.load(std::memory_order_relaxed) == 0)
        return S_OK;
    if (!frame.data && !frame.jpeg)
        return E_POINTER;
    const bool classic = !frame.jpeg && frame.width == kFrameWidth && frame.height == kFrameHeight &&
                         frame.stride == kFrameStride;
    if (classic) {
        // The classic frame goes the way it always went, with the copy kept for later
        // stills; the pipeline's frames lie top row first.
        const RowOrder order = m_rowOrder;
        m_rowOrder = RowOrder::TopFirst;
        const HRESULT result = BufferCB(time, frame.data, frame.length);
        m_rowOrder = order;
        return result;
    }
    int width = 0;
    int height = 0;
    bool damaged = false;
    StillBuffer image = FullSizeStill(frame, &width, &height, &damaged);
    // A frame the camera sent damaged (cut short, corrupt: often the first after a start)
    // would be a still with a grey band; the request waits for the next frame instead.
    if (damaged)
        return S_OK;
    Request request;
    if (!TakeRequest(&request))
        return S_OK;
    const bool resize = image && request.width > 0 && request.height > 0 &&
                        (request.width != width || request.height != height);
    if (resize) {
        // Asked for another size: resampled from the whole frame, never from the live view's.
        StillBuffer resampled(AllocateUpright(request.width, request.height));
        const std::size_t held = UprightRowBytes(width) * std::size_t(height);
        if (resampled)
            Resample(image.get(), qint32(std::min<std::size_t>(held, std::numeric_limits<qint32>::max())),
                     width, height, UprightRowBytes(width), resampled.get(), request.width, request.height,
                     UprightRowBytes(request.width));
        image = std::move(resampled);
        width = request.width;
        height = request.height;
    }
    WriteImage(request, std::move(image), width, height, StillLayout::Upright);
    return S_OK;
}

CGrabberCallback::StillBuffer CGrabberCallback::FullSizeStill(const CFrameView& frame, int* width,
                                                              int* height, bool* damaged)
{
    if (frame.jpeg) {
        if (!m_decoder)
            m_decoder = std::make_unique<CJpegFrameDecoder>();
        const QSize size = m_decoder->FrameSize(frame.jpeg, std::size_t(std::max(frame.jpegLength, 0)));
        // Headers that can't be read are a damaged frame too, as is one that won't decode.
        *damaged = size.isEmpty();
        if (!SizeFits(size.width(), size.height()))
            return nullptr;
        const std::size_t stride = UprightRowBytes(size.width());
        StillBuffer image(AllocateUpright(size.width(), size.height()));
        if (!image || stride > std::size_t(std::numeric_limits<int>::max()))
            return nullptr;
        const CJpegFrameDecoder::Result decoded = m_decoder->Decode(
            frame.jpeg, std::size_t(frame.jpegLength), size, image.get(), int(stride), false, false);
        *damaged = decoded != CJpegFrameDecoder::Result::Whole;
        if (*damaged)
            return nullptr;
        // The live view's decode was made grey by the transform; the still's is made here.
        if (g_blackWhite.load(std::memory_order_relaxed) != 0)
            MakeGrey(image.get(), size.width(), size.height(), std::ptrdiff_t(stride));
        *width = size.width();
        *height = size.height();
        return image;
    }
    if (!SizeFits(frame.width, frame.height) || frame.stride < frame.width * kFrameBytesPerPixel)
        return nullptr;
    StillBuffer image(AllocateUpright(frame.width, frame.height));
    if (image)
        CopyUpright(frame, image.get());
    *width = frame.width;
    *height = frame.height;
    return image;
}

void CGrabberCallback::WriteStill(const Request& request, qint32 length)
{
    // A still at the frame's own size is, of the classic frame, a copy of it.
    Request sized = request;
    if (sized.width == 0 && sized.height == 0) {
        sized.width = kFrameWidth;
        sized.height = kFrameHeight;
    }
    WriteImage(sized, ResampledStill(sized, length), sized.width, sized.height, StillLayout::Frame);
}

int CGrabberCallback::Write(const QString& path, unsigned char* image, int width, int height,
                            StillLayout layout)
{
    if (layout == StillLayout::Frame)
        return m_writer.WriteFrame(path, image, 1, kStillQuality, quint32(width), quint32(height));
    JpegFile::SwapRedBlue(image, quint32(width), quint32(height));
    return m_writer.WriteRgbRows(path, image, quint32(width), quint32(height), 1, kStillQuality);
}

void CGrabberCallback::WriteImage(const Request& request, StillBuffer image, int width, int height,
                                  StillLayout layout)
{
    // Boxes for this still answer Gone at once once the window closes (see CWorkingFor).
    const platform::CWorkingFor workingFor(m_ownerChannel);
    QString written = request.path;
    bool ok = false;
    bool told = false;
    if (image) {
        const QString claimed = ClaimStillPath(request.path);
        // Without a file of its own nothing is written: the name asked for may be another
        // still's, which must not be replaced.
        if (!claimed.isEmpty()) {
            written = claimed;
            ok = Write(written, image.get(), width, height, layout) == 1;
            told = m_writer.FailureShown();
            // A still cut short (a full disk) or left empty is no still: it goes again.
            if (!ok)
                QFile::remove(claimed);
        }
    }
    if (!ok && !told)
        platform::MessageBoxForActiveWindow(kCantSaveStillText + written, kErrorCaption,
                                            platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Stop);
    if (m_stillDone)
        m_stillDone(request.number, written, ok);
}

// The still's pixels at the size asked for, or null for a size that is not positive, that
// overflows, or that can't be allocated.
CGrabberCallback::StillBuffer CGrabberCallback::ResampledStill(const Request& request, qint32 length) const
{
    const std::size_t stride = request.width > 0 ? StillStride(request.width) : 0;
    // The writer reads stride × height bytes of whatever it is given, so it is handed a
    // frame only when the buffer really holds that many.
    const bool sizeValid = request.width > 0 && request.height > 0 &&
                           stride <= std::numeric_limits<std::size_t>::max() / std::size_t(request.height);
    StillBuffer image(
        sizeValid ? static_cast<unsigned char*>(std::malloc(stride * std::size_t(request.height))) : nullptr);
    if (image)
        ResampleFrame(m_pFrame, length, image.get(), request.width, request.height, stride);
    return image;
}
