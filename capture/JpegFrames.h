#pragma once
// A camera's JPEG frames decoded with libjpeg-turbo: for the live view at a reduced size
// (its DCT scaling, 1/2, 1/4 or 1/8, costs a fraction of a full decode), and at full size
// only for the frame that becomes a still. Frames without Huffman tables, as many cameras
// send them, decode with the standard tables. Free of widgets and of GStreamer.

#include <QSize>

#include <memory>

namespace capture {

// The smallest size the live view decodes to when the frame is larger: the classic frame,
// what the preview and auto-capture's page finder were made for.
inline constexpr QSize kLiveFrameAtLeast{640, 480};

class CJpegFrameDecoder {
public:
    CJpegFrameDecoder();
    ~CJpegFrameDecoder();
    CJpegFrameDecoder(const CJpegFrameDecoder&) = delete;
    CJpegFrameDecoder& operator=(const CJpegFrameDecoder&) = delete;

    // The frame's full size from its headers; empty when they can't be read.
    QSize FrameSize(const unsigned char* jpeg, std::size_t length);

    // The size a decode to at least `atLeast` gives: the full size divided by the largest
    // of 1, 2, 4, 8 that keeps both sides at least that large (full size when smaller).
    static QSize ReducedSize(QSize full, QSize atLeast);

    // How a decode went. A damaged frame (cut short, corrupt) still gives a picture, what
    // is missing grey, but the decoder warned about it.
    enum class Result { Failed, Damaged, Whole };

    // Decodes into `out`, `size` (the full size or a ReducedSize of it) of packed blue-
    // green-red pixels, rows `stride` bytes apart, bottom row first when `bottomUp`.
    Result Decode(const unsigned char* jpeg, std::size_t length, QSize size, unsigned char* out, int stride,
                  bool bottomUp, bool fast);

private:
    void* m_handle;
};

}  // namespace capture
