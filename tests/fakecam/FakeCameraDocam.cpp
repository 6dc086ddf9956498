// The `docam` camera's picture: the A4 page drawn at build time, laid on the desk at the
// frame's size, and its JPEG frames as an 8-megapixel USB camera sends them. The picture is
// still, so each size is encoded once and every frame shares those bytes.

#include "FakeCamera.h"
#include "FakeCameraDocument.h"

#include <gst/video/video.h>
#include <turbojpeg.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace fakecam {
namespace {

constexpr int kChannels = 3;
constexpr int kJpegQuality = 85;  // what such cameras send: the text stays crisp
constexpr guint8 kMarker = 0xFF;
constexpr guint8 kSoi = 0xD8;
constexpr guint8 kDht = 0xC4;
constexpr guint8 kSos = 0xDA;

// The page as drawn, read once per process: the file is 12 MB.
const std::vector<guint8>* DocumentPicture()
{
    static std::once_flag once;
    static std::vector<guint8> picture;
    static bool read = false;
    std::call_once(once, [] { read = ReadDocumentPicture(picture); });
    return read ? &picture : nullptr;
}

// Packed rows, as the page was written; GStreamer's own layout pads RGB rows to 4 bytes.
GstVideoInfo PackedRgb(int width, int height)
{
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGB, guint(width), guint(height));
    GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) = width * kChannels;
    GST_VIDEO_INFO_SIZE(&info) = gsize(width) * height * kChannels;
    return info;
}

void FillDesk(std::vector<guint8>& rgb, int width, int height)
{
    rgb.resize(std::size_t(width) * height * kChannels);
    for (int y = 0; y < height; ++y) {
        const double light = 1.0 + kDocumentDeskLight * (1.0 - double(y) / height);
        const guint8 desk[kChannels] = {guint8(kDocumentDesk.r * light + 0.5),
                                        guint8(kDocumentDesk.g * light + 0.5),
                                        guint8(kDocumentDesk.b * light + 0.5)};
        guint8* row = &rgb[std::size_t(y) * width * kChannels];
        for (int x = 0; x < width; ++x)
            std::copy(desk, desk + kChannels, row + std::size_t(x) * kChannels);
    }
}

// The page scaled into its place on the frame; the desk around it is left as it is.
bool LayPage(const std::vector<guint8>& page, std::vector<guint8>& rgb, int width, int height)
{
    const DocumentPlace place = DocumentPlaceIn(width, height);
    GstVideoInfo from = PackedRgb(kDocumentWidth, kDocumentHeight);
    GstVideoInfo to = PackedRgb(width, height);
    using ConverterPtr = std::unique_ptr<GstVideoConverter, decltype(&gst_video_converter_free)>;
    ConverterPtr converter(
        gst_video_converter_new(
            &from, &to,
            gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_DEST_X, G_TYPE_INT, place.left,
                              GST_VIDEO_CONVERTER_OPT_DEST_Y, G_TYPE_INT, place.top,
                              GST_VIDEO_CONVERTER_OPT_DEST_WIDTH, G_TYPE_INT, place.width,
                              GST_VIDEO_CONVERTER_OPT_DEST_HEIGHT, G_TYPE_INT, place.height,
                              GST_VIDEO_CONVERTER_OPT_FILL_BORDER, G_TYPE_BOOLEAN, FALSE, nullptr)),
        &gst_video_converter_free);
    if (!converter)
        return false;
    using BufferPtr = std::unique_ptr<GstBuffer, decltype(&gst_buffer_unref)>;
    BufferPtr in(gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<guint8*>(page.data()),
                                             page.size(), 0, page.size(), nullptr, nullptr),
                 &gst_buffer_unref);
    BufferPtr out(gst_buffer_new_wrapped_full(GstMemoryFlags(0), rgb.data(), rgb.size(), 0, rgb.size(),
                                              nullptr, nullptr),
                  &gst_buffer_unref);
    GstVideoFrame inFrame, outFrame;
    if (!gst_video_frame_map(&inFrame, &from, in.get(), GST_MAP_READ))
        return false;
    const bool mapped = gst_video_frame_map(&outFrame, &to, out.get(), GST_MAP_WRITE);
    if (mapped) {
        gst_video_converter_frame(converter.get(), &inFrame, &outFrame);
        gst_video_frame_unmap(&outFrame);
    }
    gst_video_frame_unmap(&inFrame);
    return mapped;
}

// The frame as many UVC cameras send it: every segment but the Huffman tables, which the
// decoder is to take as the standard ones. Anything not laid out as expected is left whole.
std::vector<guint8> WithoutHuffmanTables(const guint8* data, std::size_t size)
{
    if (size < 4 || data[0] != kMarker || data[1] != kSoi)
        return {data, data + size};
    std::vector<guint8> kept(data, data + 2);
    std::size_t at = 2;
    while (at + 4 <= size && data[at] == kMarker) {
        const guint8 marker = data[at + 1];
        if (marker == kSos) {
            kept.insert(kept.end(), data + at, data + size);
            return kept;
        }
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            break;
        if (marker != kDht)
            kept.insert(kept.end(), data + at, data + at + 2 + length);
        at += 2 + length;
    }
    return {data, data + size};
}

GBytes* EncodeDocument(int width, int height, bool withoutHuffmanTables)
{
    std::vector<guint8> rgb;
    if (!DocumentFrame(width, height, rgb))
        return nullptr;
    using CompressorPtr = std::unique_ptr<void, decltype(&tjDestroy)>;
    CompressorPtr compressor(tjInitCompress(), &tjDestroy);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // No optimised tables and no progression: baseline with the standard Huffman tables,
    // which is what lets a camera leave them out.
    if (!compressor || tjCompress2(compressor.get(), rgb.data(), width, width * kChannels, height, TJPF_RGB,
                                   &jpeg, &size, TJSAMP_422, kJpegQuality, 0) != 0) {
        tjFree(jpeg);
        return nullptr;
    }
    std::unique_ptr<unsigned char, decltype(&tjFree)> owned(jpeg, &tjFree);
    if (!withoutHuffmanTables)
        return g_bytes_new(jpeg, size);
    const std::vector<guint8> stripped = WithoutHuffmanTables(jpeg, size);
    return g_bytes_new(stripped.data(), stripped.size());
}

}  // namespace

bool DocumentFrame(int width, int height, std::vector<guint8>& rgb)
{
    const std::vector<guint8>* page = DocumentPicture();
    if (page == nullptr || width <= 0 || height <= 0)
        return false;
    FillDesk(rgb, width, height);
    return LayPage(*page, rgb, width, height);
}

GBytes* DocumentJpeg(int width, int height, bool withoutHuffmanTables)
{
    static std::mutex mutex;
    static std::map<std::tuple<int, int, bool>, GBytes*> encoded;  // kept for the process's life
    std::lock_guard lock(mutex);
    GBytes*& bytes = encoded[{width, height, withoutHuffmanTables}];
    if (bytes == nullptr)
        bytes = EncodeDocument(width, height, withoutHuffmanTables);
    return bytes != nullptr ? g_bytes_ref(bytes) : nullptr;
}

}  // namespace fakecam
