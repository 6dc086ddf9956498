#include "pdf/PdfDocument.h"

#include "pdf/TextLayer.h"

#include <QFile>
#include <QIODevice>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>
#include <string>

namespace {

constexpr qint64 kReadChunkBytes = qint64(1) << 20;
constexpr int kCidCount = 0x10000;
// The glyphless font draws its one glyph, number 1, for every character.
constexpr char kGlyphlessGlyph = 1;
// A CMap's blocks hold at most 100 entries.
constexpr int kRangesPerBlock = 100;
constexpr int kCodesPerRange = 0x100;

std::string StdString(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string Number(double value)
{
    return QByteArray::number(value, 'f', 3).toStdString();
}

// Hands qpdf an image's data from its file while the document is written.
class CFileData : public QPDFObjectHandle::StreamDataProvider {
public:
    explicit CFileData(QString path) : m_path(std::move(path)) {}

    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("image data can't be opened");
        QByteArray chunk;
        while (!(chunk = file.read(kReadChunkBytes)).isEmpty())
            pipeline->write(reinterpret_cast<const unsigned char*>(chunk.constData()), size_t(chunk.size()));
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error("image data can't be read");
        pipeline->finish();
    }

private:
    QString m_path;
};

// The end of qpdf's output: the device, checked at every write, and the run's stop.
class CDeviceOutput : public Pipeline {
public:
    CDeviceOutput(QIODevice& out, const std::atomic<bool>& stop)
        : Pipeline("device", nullptr),
          m_out(out),
          m_stop(stop)
    {
    }

    void write(unsigned char const* data, size_t length) override
    {
        if (m_stop.load())
            throw std::runtime_error("stopped");
        if (m_out.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
            throw std::runtime_error("output refused");
    }
    void finish() override {}

private:
    QIODevice& m_out;
    const std::atomic<bool>& m_stop;
};

// Every two-byte code stands for the UTF-16 unit of the same value.
QByteArray IdentityToUnicode()
{
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    const int ranges = kCidCount / kCodesPerRange;
    for (int block = 0; block < ranges; block += kRangesPerBlock) {
        const int count = qMin(kRangesPerBlock, ranges - block);
        cmap += QByteArray::number(count) + " beginbfrange\n";
        for (int high = block; high < block + count; ++high) {
            const QByteArray start =
                QByteArray::number(high * kCodesPerRange, 16).rightJustified(4, '0').toUpper();
            const QByteArray end =
                QByteArray::number(high * kCodesPerRange + 0xFF, 16).rightJustified(4, '0').toUpper();
            cmap += '<' + start + "> <" + end + "> <" + start + ">\n";
        }
        cmap += "endbfrange\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

QByteArray AllToGlyphless()
{
    QByteArray map(kCidCount * 2, '\0');
    for (int cid = 0; cid < kCidCount; ++cid)
        map[cid * 2 + 1] = kGlyphlessGlyph;
    return map;
}

QPDFObjectHandle GlyphlessFont(QPDF& pdf, const QByteArray& fontFile)
{
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, StdString(fontFile));
    file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(fontFile.size()));
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 " +
        std::to_string(kGlyphlessWidth) +
        " 1000] /ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", file);
    QPDFObjectHandle cidFont = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW " +
        std::to_string(kGlyphlessWidth) + " >>"));
    cidFont.replaceKey("/FontDescriptor", descriptor);
    cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newStream(&pdf, StdString(AllToGlyphless())));
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cidFont}));
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, StdString(IdentityToUnicode())));
    return font;
}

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

QPDFObjectHandle ImageObject(QPDF& pdf, const CPageImage& image)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.size.width()));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.size.height()));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(ColourSpace(image.components)));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    if (image.invertedCmyk)
        dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    const bool dct = image.encoding == CPageImage::EEncoding::Dct;
    stream.replaceStreamData(std::make_shared<CFileData>(image.dataFile),
                             dct ? QPDFObjectHandle::newName("/DCTDecode") : QPDFObjectHandle::newNull(),
                             QPDFObjectHandle::newNull());
    return stream;
}

}  // namespace

struct CPdfDocument::CState {
    QPDF pdf;
    QPDFObjectHandle font;
};

CPdfDocument::CPdfDocument(const QByteArray& glyphlessFont) : m_state(std::make_unique<CState>())
{
    m_state->pdf.setSuppressWarnings(true);
    m_state->pdf.emptyPDF();
    m_state->font = GlyphlessFont(m_state->pdf, glyphlessFont);
}

CPdfDocument::~CPdfDocument() = default;

void CPdfDocument::AddPage(QSizeF pageSize, const CPageImage& image, const QByteArray& text)
{
    QPDF& pdf = m_state->pdf;
    const std::string width = Number(pageSize.width());
    const std::string height = Number(pageSize.height());
    const std::string content = "q\n" + width + " 0 0 " + height + " 0 0 cm\n/Im1 Do\nQ\n" + StdString(text);

    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey(std::string("/") + kTextFontName, m_state->font);
    QPDFObjectHandle images = QPDFObjectHandle::newDictionary();
    images.replaceKey("/Im1", ImageObject(pdf, image));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    resources.replaceKey("/XObject", images);

    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + width + ' ' + height + "] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
}

void CPdfDocument::AddBlankPage(QSizeF pageSize)
{
    QPDF& pdf = m_state->pdf;
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /Resources << >> /MediaBox [0 0 " + Number(pageSize.width()) +
                                ' ' + Number(pageSize.height()) + "] >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, std::string()));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
}

bool CPdfDocument::Write(QIODevice& out, const std::atomic<bool>& stop)
{
    try {
        CDeviceOutput device(out, stop);
        QPDFWriter writer(m_state->pdf);
        writer.setOutputPipeline(&device);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
