/*
 * Turns JPEG bytes into a plain record of headers, tables and pixels, and separately lists the raw
 * segments that precede the image data. A file path leads to the bytes, and the bytes go through
 * libjpeg in one pass: header, copied tables, then rows. A fatal library error jumps back into the
 * decoding function, whose caller then fetches the message text and destroys the decompressor on
 * either outcome. The segment walk does its own parsing without libjpeg, so callers can compare
 * the two views of one file.
 */
#include "JpegReader.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

constexpr int kSoi = 0xD8;
constexpr int kSos = 0xDA;

struct DecoderErrors {
    jpeg_error_mgr library;  // first, so the library's pointer converts back
    std::jmp_buf jump;
};

// The library requires error_exit not to return. The value 1 makes setjmp return non-zero, which
// sends Decode into its failure branch.
[[noreturn]] void ReturnToDecode(j_common_ptr object)
{
    std::longjmp(reinterpret_cast<DecoderErrors*>(object->err)->jump, 1);
}

void CopyCodeCounts(const JHUFF_TBL* table, std::array<int, 16>& counts)
{
    // A null table leaves the counts at zero. The library's bits[0] is unused, so codes of length
    // 1 land in counts[0].
    for (int length = 1; table && length <= 16; ++length)
        counts[length - 1] = table->bits[length];
}

void CopyHeader(const jpeg_decompress_struct& info, DecodedJpeg& out)
{
    out.progressive = info.progressive_mode;
    out.arithmetic = info.arith_code;
    out.restartInterval = info.restart_interval;
    out.colourSpace = info.jpeg_color_space;
    for (int i = 0; i < info.num_components; ++i)
        out.sampling.append({info.comp_info[i].h_samp_factor, info.comp_info[i].v_samp_factor});
    out.jfif = info.saw_JFIF_marker;
    out.densityUnit = info.density_unit;
    out.xDensity = info.X_density;
    out.yDensity = info.Y_density;
    if (const JQUANT_TBL* quant = info.quant_tbl_ptrs[0])
        for (int i = 0; i < 64; ++i)
            out.luminanceQuant[i] = quant->quantval[i];
    for (int table = 0; table < 2; ++table) {
        CopyCodeCounts(info.dc_huff_tbl_ptrs[table], out.dcCodeCounts[table]);
        CopyCodeCounts(info.ac_huff_tbl_ptrs[table], out.acCodeCounts[table]);
    }
}

// setjmp lives here, and every object this frame makes is trivial: `out` belongs to the
// caller, so a decoder error jumping back skips no destructor.
bool Decode(jpeg_decompress_struct& info, DecoderErrors& errors, const QByteArray& file, DecodedJpeg& out)
{
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = ReturnToDecode;
    // Armed before jpeg_create_decompress, because that call can already report an error. It
    // returns 0 here and 1 after a jump.
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    // The library reads straight from these bytes without copying them, so `file` must outlive the
    // decoding.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    CopyHeader(info, out);

    // Plain upsampling: flat areas then decode flat right up to their edges.
    info.do_fancy_upsampling = FALSE;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.components = info.output_components;
    out.pixels.resize(qsizetype(out.width) * out.height * out.components);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the target row is worked out afresh
        // each time round.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.pixels.data()) +
                       qsizetype(info.output_scanline) * out.width * out.components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

DecodedJpeg DecodeJpeg(const QByteArray& file)
{
    DecodedJpeg out;
    // Zeroed so that jpeg_destroy_decompress can run even when creation failed early.
    jpeg_decompress_struct info{};
    DecoderErrors errors{};
    out.ok = Decode(info, errors, file, out);
    if (!out.ok) {
        // The failing call left its message code and parameters in `errors`, and format_message
        // combines them into the text.
        char text[JMSG_LENGTH_MAX];
        (*errors.library.format_message)(reinterpret_cast<j_common_ptr>(&info), text);
        out.error = QString::fromLatin1(text);
    }
    jpeg_destroy_decompress(&info);
    return out;
}

DecodedJpeg DecodeJpegFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DecodedJpeg out;
        out.error = QStringLiteral("can't read %1").arg(path);
        return out;
    }
    return DecodeJpeg(file.readAll());
}

namespace {

// Calls `visit(marker, payloadOffset, payloadLength)` for each segment from SOI through the
// first SOS; stops early at malformed data.
template <typename Visit>
void WalkSegments(const QByteArray& file, Visit visit)
{
    const auto byte = [&](qsizetype i) { return int(static_cast<unsigned char>(file.at(i))); };
    if (file.size() < 2 || byte(0) != 0xFF || byte(1) != kSoi)
        return;
    visit(kSoi, 2, 0);
    qsizetype at = 2;
    while (at + 4 <= file.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        // Big-endian, and it counts its own two bytes: 00 10 means 16, so the payload is 14 bytes
        // and the next marker is 18 bytes after this one.
        const qsizetype length = (byte(at + 2) << 8) | byte(at + 3);
        if (length < 2 || at + 2 + length > file.size())
            return;
        if (!visit(marker, at + 4, length - 2) || marker == kSos)
            return;
        at += 2 + length;
    }
}

}  // namespace

QList<int> MarkersUpToScan(const QByteArray& file)
{
    QList<int> markers;
    WalkSegments(file, [&](int marker, qsizetype, qsizetype) {
        markers.append(marker);
        return true;
    });
    return markers;
}

// An absent marker and a segment without payload both give an empty array.
QByteArray SegmentPayload(const QByteArray& file, int marker)
{
    QByteArray payload;
    WalkSegments(file, [&](int found, qsizetype offset, qsizetype length) {
        if (found != marker)
            return true;
        payload = file.mid(offset, length);
        return false;
    });
    return payload;
}
