#include "library/JpegDecoder.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace {

constexpr int kEighths = 8;  // the decoder scales by M/8
constexpr int kRgb32Bytes = 4;
constexpr int kCmykBytes = 4;
// Rows of each component the decoder keeps besides the output: the MCU row being
// decoded, its neighbours for smooth upsampling, and the colour conversion's.
constexpr int kBufferedRows = 64;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Layout = JCS_EXT_BGRA;  // 0xAARRGGBB in memory order
#else
constexpr J_COLOR_SPACE kRgb32Layout = JCS_EXT_ARGB;
#endif

// libjpeg's error manager followed by the jump back into the call that met the error.
struct ErrorRecord {
    jpeg_error_mgr library;  // must stay first: the library's pointer is converted back
    std::jmp_buf jump;
};

[[noreturn]] void JumpOut(j_common_ptr object)
{
    std::longjmp(reinterpret_cast<ErrorRecord*>(object->err)->jump, 1);
}

// Warnings about damaged data are not errors: such pictures still show what they hold.
void Silence(j_common_ptr) {}

// One decompression object, destroyed however the decode ends. It starts zeroed, which
// jpeg_destroy_decompress accepts even when creating it never ran.
struct Decompression {
    Decompression()
    {
        jpeg_std_error(&errors.library);
        errors.library.error_exit = JumpOut;
        errors.library.output_message = Silence;
        object.err = &errors.library;
    }
    ~Decompression() { jpeg_destroy_decompress(&object); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    jpeg_decompress_struct object{};
    ErrorRecord errors;
};

qint64 RoundUp(qint64 value, qint64 step)
{
    return (value + step - 1) / step * step;
}

JpegLayout LayoutOf(const jpeg_decompress_struct& object)
{
    JpegLayout layout;
    layout.size = QSize(int(object.image_width), int(object.image_height));
    for (int i = 0; i < object.num_components; ++i) {
        const jpeg_component_info& component = object.comp_info[i];
        // As the coefficient controller allocates it: whole MCUs of blocks.
        layout.coefficientBytes += RoundUp(component.width_in_blocks, component.h_samp_factor) *
                                   RoundUp(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2 *
                                   qint64(sizeof(JCOEF));
    }
    layout.holdsAllCoefficients = object.progressive_mode || object.comps_in_scan < object.num_components;
    layout.mcuSize = object.num_components == 1
                         ? QSize(DCTSIZE, DCTSIZE)
                         : QSize(object.max_h_samp_factor * DCTSIZE, object.max_v_samp_factor * DCTSIZE);
    return layout;
}

// Calls that can meet a fatal error each set their own jump: a jump buffer is only valid
// while the function that set it runs. Nothing with a destructor lives in them.
bool ReadHeader(Decompression& decode, const QByteArray& bytes, qint64 budgetBytes)
{
    if (setjmp(decode.errors.jump))
        return false;
    jpeg_create_decompress(&decode.object);
    // The library's own limit backs up the estimate: a store that would not fit fails.
    decode.object.mem->max_memory_to_use = long(budgetBytes);
    jpeg_mem_src(&decode.object, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&decode.object, TRUE) == JPEG_HEADER_OK;
}

unsigned ScaledLength(unsigned full, int eighths)
{
    return unsigned((qint64(full) * eighths + kEighths - 1) / kEighths);
}

int EighthsFor(const jpeg_decompress_struct& object, QSize atLeast)
{
    if (atLeast.isEmpty())
        return kEighths;
    for (int eighths = 1; eighths < kEighths; ++eighths) {
        if (ScaledLength(object.image_width, eighths) >= unsigned(atLeast.width()) &&
            ScaledLength(object.image_height, eighths) >= unsigned(atLeast.height()))
            return eighths;
    }
    return kEighths;
}

bool IsCmyk(const jpeg_decompress_struct& object)
{
    return object.jpeg_color_space == JCS_CMYK || object.jpeg_color_space == JCS_YCCK;
}

// Pictures from Adobe's programs store CMYK inverted, as nearly every CMYK JPEG does.
void CmykToRgb32(const JSAMPLE* cmyk, uchar* rgb, unsigned width)
{
    auto* out = reinterpret_cast<QRgb*>(rgb);
    for (unsigned x = 0; x < width; ++x, cmyk += kCmykBytes) {
        const int k = cmyk[3];
        out[x] = qRgb(k * cmyk[0] / 255, k * cmyk[1] / 255, k * cmyk[2] / 255);
    }
}

bool DecodeRows(Decompression& decode, QImage& picture)
{
    if (setjmp(decode.errors.jump))
        return false;
    jpeg_decompress_struct& object = decode.object;
    jpeg_start_decompress(&object);
    const bool cmyk = IsCmyk(object);
    JSAMPARRAY cmykRow = cmyk ? (*object.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&object),
                                                            JPOOL_IMAGE, object.output_width * kCmykBytes, 1)
                              : nullptr;
    while (object.output_scanline < object.output_height) {
        uchar* line = picture.scanLine(int(object.output_scanline));
        JSAMPROW row = cmyk ? cmykRow[0] : line;
        jpeg_read_scanlines(&object, &row, 1);
        if (cmyk)
            CmykToRgb32(cmykRow[0], line, object.output_width);
    }
    return true;
}

// Sets the output scale and colours and answers the output size.
bool PrepareOutput(Decompression& decode, QSize atLeast, QSize* output)
{
    if (setjmp(decode.errors.jump))
        return false;
    jpeg_decompress_struct& object = decode.object;
    object.scale_num = unsigned(EighthsFor(object, atLeast));
    object.scale_denom = kEighths;
    object.out_color_space = IsCmyk(object) ? JCS_CMYK : kRgb32Layout;
    jpeg_calc_output_dimensions(&object);
    *output = QSize(int(object.output_width), int(object.output_height));
    return true;
}

}  // namespace

std::optional<JpegLayout> ReadJpegLayout(const QByteArray& bytes)
{
    Decompression decode;
    if (!ReadHeader(decode, bytes, 0))
        return std::nullopt;
    return LayoutOf(decode.object);
}

qint64 JpegDecodeBytes(const JpegLayout& layout, QSize outputSize)
{
    const qint64 store = layout.holdsAllCoefficients ? layout.coefficientBytes : 0;
    const qint64 output = qint64(outputSize.width()) * outputSize.height() * kRgb32Bytes;
    const qint64 rows = qint64(layout.size.width()) * kBufferedRows * kCmykBytes;
    return store + output + rows;
}

QImage DecodeJpeg(const QByteArray& bytes, QSize atLeast, qint64 budgetBytes, int outputCopies)
{
    Decompression decode;
    QSize output;
    if (!ReadHeader(decode, bytes, budgetBytes) || !PrepareOutput(decode, atLeast, &output))
        return {};
    const qint64 copies = qint64(output.width()) * output.height() * kRgb32Bytes * (outputCopies - 1);
    if (output.isEmpty() || JpegDecodeBytes(LayoutOf(decode.object), output) + copies > budgetBytes)
        return {};
    QImage picture(output, QImage::Format_RGB32);
    if (picture.isNull() || !DecodeRows(decode, picture))
        return {};
    return picture;
}
