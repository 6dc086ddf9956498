/*
 * Decodes JPEG frames into a caller's buffer of blue-green-red pixels through one turbojpeg
 * handle, made in the constructor and kept until destruction. A caller reads the full size with
 * FrameSize, may shrink it with ReducedSize, then allocates and passes that size to Decode. The
 * calls share the handle and its last error, so they must not overlap.
 */
#include "capture/JpegFrames.h"

#include <turbojpeg.h>

namespace capture {
namespace {

constexpr int kLargestReduction = 8;

}  // namespace

CJpegFrameDecoder::CJpegFrameDecoder() : m_handle(tjInitDecompress()) {}

CJpegFrameDecoder::~CJpegFrameDecoder()
{
    if (m_handle)
        tjDestroy(m_handle);
}

QSize CJpegFrameDecoder::FrameSize(const unsigned char* jpeg, std::size_t length)
{
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    // A null handle or unreadable header gives an invalid QSize, which Decode refuses as empty.
    if (!m_handle || !jpeg || length == 0 ||
        tjDecompressHeader3(m_handle, jpeg, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colourspace) != 0)
        return {};
    return QSize(width, height);
}

QSize CJpegFrameDecoder::ReducedSize(QSize full, QSize atLeast)
{
    QSize best = full;
    for (int reduction = 2; reduction <= kLargestReduction; reduction *= 2) {
        // Rounded up as turbojpeg scales: rounded down, an odd side would not fit and a smaller
        // factor be picked.
        const QSize reduced((full.width() + reduction - 1) / reduction,
                            (full.height() + reduction - 1) / reduction);
        // 1920 × 1080 for at least 640 × 480 stops at 960 × 540, since 480 × 270 is too small.
        if (reduced.width() < atLeast.width() || reduced.height() < atLeast.height())
            break;
        best = reduced;
    }
    return best;
}

CJpegFrameDecoder::Result CJpegFrameDecoder::Decode(const unsigned char* jpeg, std::size_t length, QSize size,
                                                    unsigned char* out, int stride, bool bottomUp, bool fast)
{
    if (!m_handle || !jpeg || length == 0 || !out || size.isEmpty())
        return Result::Failed;
    int flags = bottomUp ? TJFLAG_BOTTOMUP : 0;
    if (fast)
        flags |= TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;
    // turbojpeg picks the scaling factor from the size asked for.
    const int result = tjDecompress2(m_handle, jpeg, static_cast<unsigned long>(length), out, size.width(),
                                     stride, size.height(), TJPF_BGR, flags);
    if (result == 0)
        return Result::Whole;
    // A warning (a frame cut short, corrupt data) still leaves a picture: what is missing is grey.
    return tjGetErrorCode(m_handle) == TJERR_WARNING ? Result::Damaged : Result::Failed;
}

}  // namespace capture
