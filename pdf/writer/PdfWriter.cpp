/*
 * Builds a PDF in memory with qpdf behind C entry points and streams it to the caller's callback.
 * Creation sets up the document and the one font its pages share; each added page draws its
 * picture and then its text operators; writing pulls the image data in and pushes the bytes out
 * through COutput. Image files are opened only during that last step, so they must stay in place
 * until ScannerPdfWrite returns. Failures travel as exceptions up to the entry point, which turns
 * them into 0 or null.
 */
#include "pdf/writer/PdfWriter.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t kReadChunkBytes = size_t(1) << 20;
constexpr int kCidCount = 0x10000;
// The glyphless font draws its one glyph, number 1, for every character.
constexpr char kGlyphlessGlyph = 1;
// A CMap's blocks hold at most 100 entries.
constexpr int kRangesPerBlock = 100;
// The codes of one bfrange may differ only in their last byte, so a range covers a single high
// byte.
constexpr int kCodesPerRange = 0x100;

// Whatever the user's locale: the decimal point of a PDF number is always a full stop.
std::string Number(double value)
{
    char text[64];
    // to_chars adds no terminating null, so the string's length is taken from end.ptr. Three
    // decimals are always written: 612 becomes 612.000.
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return std::string(text, end.ptr);
}

std::string Hex4(int value)
{
    char text[8];
    // Pads to the four digits a two-byte code needs: 256 gives 0100.
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

struct CFileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Hands qpdf an image's data from its file while the document is written.
class CFileData : public QPDFObjectHandle::StreamDataProvider {
public:
    explicit CFileData(std::string path) : m_path(std::move(path)) {}

    // Each call opens the file afresh and reads from its start, so no handle is held between
    // pages. An exception here ends the whole write.
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        const std::unique_ptr<std::FILE, CFileCloser> file(std::fopen(m_path.c_str(), "rb"));
        if (!file)
            throw std::runtime_error("image data can't be opened");
        // Reading in pieces keeps memory use bounded however large the image file is.
        std::vector<unsigned char> chunk(kReadChunkBytes);
        size_t read = 0;
        while ((read = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0)
            pipeline->write(chunk.data(), read);
        // fread returns 0 both at the end and on an error; without this check a partly read image
        // would pass as complete.
        if (std::ferror(file.get()))
            throw std::runtime_error("image data can't be read");
        pipeline->finish();
    }

private:
    std::string m_path;
};

// The end of qpdf's output: the caller's, which may end the writing at any write.
class COutput : public Pipeline {
public:
    COutput(ScannerPdfOutput output, void* context)
        : Pipeline("output", nullptr),
          m_output(output),
          m_context(context)
    {
    }

    void write(unsigned char const* data, size_t length) override
    {
        // The callback can only answer zero or not, so throwing is what breaks off qpdf's writing
        // midway.
        if (!m_output(m_context, data, length))
            throw std::runtime_error("output ended");
    }
    // Nothing is buffered here, so there is nothing left to flush.
    void finish() override {}

private:
    ScannerPdfOutput m_output;
    void* m_context;
};

// Every two-byte code stands for the UTF-16 unit of the same value.
std::string IdentityToUnicode()
{
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // 65536 codes in ranges of 256 make 256 ranges, written as blocks of 100, 100 and 56.
    const int ranges = kCidCount / kCodesPerRange;
    for (int block = 0; block < ranges; block += kRangesPerBlock) {
        const int count = std::min(kRangesPerBlock, ranges - block);
        cmap += std::to_string(count) + " beginbfrange\n";
        for (int high = block; high < block + count; ++high) {
            // For high = 0x41 this gives <4100> <41FF> <4100>, so code 4142 reads as U+4142.
            const std::string start = Hex4(high * kCodesPerRange);
            cmap += '<' + start + "> <" + Hex4(high * kCodesPerRange + 0xFF) + "> <" + start + ">\n";
        }
        cmap += "endbfrange\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

std::string AllToGlyphless()
{
    // Two bytes per CID, high byte first, 131072 in all. The high bytes stay zero and only the low
    // ones are set.
    std::string map(size_t(kCidCount) * 2, '\0');
    for (int cid = 0; cid < kCidCount; ++cid)
        map[size_t(cid) * 2 + 1] = kGlyphlessGlyph;
    return map;
}

// Links the font from the inside out: font file, descriptor, CID font, then the Type0 font that
// pages refer to. Identity-H makes each two-byte code its own CID, /CIDToGIDMap picks the glyph to
// draw, and /ToUnicode gives a viewer the text to copy or search.
QPDFObjectHandle GlyphlessFont(QPDF& pdf, const std::string& fontFile)
{
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, fontFile);
    file.getDict().replaceKey("/Length1",
                              QPDFObjectHandle::newInteger(static_cast<long long>(fontFile.size())));
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 " +
        std::to_string(kGlyphlessWidth) +
        " 1000] /ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", file);
    // With no /W array, /DW is the width of every character. The text layer computes its stretch
    // from the same kGlyphlessWidth, so the two must agree or words miss their boxes.
    QPDFObjectHandle cidFont = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW " +
        std::to_string(kGlyphlessWidth) + " >>"));
    cidFont.replaceKey("/FontDescriptor", descriptor);
    cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newStream(&pdf, AllToGlyphless()));
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cidFont}));
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, IdentityToUnicode()));
    return font;
}

// Any count other than 1 or 4 is treated as RGB.
const char* ColourSpace(int components)
{
    switch (components) {
        case 1:
            return "/DeviceGray";
        case 4:
            return "/DeviceCMYK";
        default:
            return "/DeviceRGB";
    }
}

QPDFObjectHandle ImageObject(QPDF& pdf, const ScannerPdfImage& image)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(ColourSpace(image.components)));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // Turns each sample v into 1 - v. The array holds four pairs, one per ink, so the flag fits
    // four-component images only.
    if (image.invertedCmyk)
        dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    // Only the path is stored now; the bytes are fetched at writing. With dct they pass as JPEG
    // data, otherwise as raw samples: 100 by 50 pixels in three components take 15000 bytes.
    stream.replaceStreamData(
        std::make_shared<CFileData>(image.dataFile),
        image.dct ? QPDFObjectHandle::newName("/DCTDecode") : QPDFObjectHandle::newNull(),
        QPDFObjectHandle::newNull());
    return stream;
}

QPDFObjectHandle PageResources(QPDF& pdf, const std::string& fontName, QPDFObjectHandle font,
                               const ScannerPdfImage& image)
{
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    // The font is an indirect object, so pages refer to it and the file holds it once. The name
    // must be the one the text operators select with Tf.
    fonts.replaceKey("/" + fontName, font);
    QPDFObjectHandle images = QPDFObjectHandle::newDictionary();
    images.replaceKey("/Im1", ImageObject(pdf, image));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    resources.replaceKey("/XObject", images);
    return resources;
}

}  // namespace

// Members are destroyed in reverse order, so the font handle goes before the document it belongs
// to.
struct ScannerPdfWriter {
    QPDF pdf;
    QPDFObjectHandle font;
    std::string fontName;
};

// No exception may leave the module: every entry answers failure instead.
extern "C" {

__attribute__((visibility("default"))) ScannerPdfWriter* ScannerPdfCreate(const char* font, size_t fontSize,
                                                                          const char* fontName)
{
    try {
        auto writer = std::make_unique<ScannerPdfWriter>();
        writer->pdf.setSuppressWarnings(true);
        writer->pdf.emptyPDF();
        // The font bytes are copied, so the caller's buffer is not needed after this call.
        writer->font = GlyphlessFont(writer->pdf, std::string(font, fontSize));
        writer->fontName = fontName;
        // Ownership passes to the caller, who gives it back through ScannerPdfDestroy. If an
        // earlier step throws, unique_ptr frees the writer.
        return writer.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void ScannerPdfDestroy(ScannerPdfWriter* writer)
{
    delete writer;
}

__attribute__((visibility("default"))) int ScannerPdfAddPage(ScannerPdfWriter* writer, double width,
                                                             double height, const ScannerPdfImage* image,
                                                             const char* text, size_t textSize)
{
    try {
        QPDF& pdf = writer->pdf;
        const std::string box = "[0 0 " + Number(width) + ' ' + Number(height) + ']';
        QPDFObjectHandle page =
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox " + box + " >>"));
        // Without an image the page is blank and the text is not looked at.
        if (image) {
            page.replaceKey("/Resources", PageResources(pdf, writer->fontName, writer->font, *image));
            // An image fills a unit square, which cm scales to the page size. Q undoes that
            // scaling, so the text operators that follow work in points.
            const std::string content = "q\n" + Number(width) + " 0 0 " + Number(height) +
                                        " 0 0 cm\n/Im1 Do\nQ\n" + std::string(text, textSize);
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        } else {
            page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, std::string()));
        }
        // False appends at the end, so pages keep the order of the calls. Coming last, it keeps a
        // page whose building failed out of the document.
        QPDFPageDocumentHelper(pdf).addPage(page, false);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

// On 0 the callback may already have received part of the file, so the caller has to discard what
// it collected.
__attribute__((visibility("default"))) int ScannerPdfWrite(ScannerPdfWriter* writer, ScannerPdfOutput output,
                                                           void* context)
{
    try {
        COutput out(output, context);
        QPDFWriter file(writer->pdf);
        file.setOutputPipeline(&out);
        // Packs objects into compressed object streams, which makes the file smaller.
        file.setObjectStreamMode(qpdf_o_generate);
        file.write();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}
}
