/*
 * Keeps one PDF writer handle from the loaded module and forwards pages and the final write to it.
 * The constructor creates the handle, pages are appended in call order, and Write sends the result
 * to a device through a callback. A page that fails is remembered, not reported at once, and makes
 * Write refuse.
 */
#include "pdf/PdfDocument.h"

#include "pdf/PdfWriterModule.h"

#include <QFile>
#include <QIODevice>

namespace {

struct COutputContext {
    QIODevice& out;
    const std::atomic<bool>& stop;
};

// The end of the writer's output: the device, checked at every write, and the run's stop.
int WriteToDevice(void* context, const unsigned char* data, size_t size)
{
    const COutputContext& output = *static_cast<const COutputContext*>(context);
    // Returns 0 once stop is raised or the device takes fewer bytes than offered, else 1.
    return !output.stop.load() &&
           output.out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

}  // namespace

struct CPdfDocument::CState {
    const pdf::PdfWriterModuleEntries& module = pdf::PdfWriterModule();
    ScannerPdfWriter* writer = nullptr;
    bool complete = true;  // every page was added

    ~CState()
    {
        // The handle goes back to the module that created it.
        if (writer)
            module.destroy(writer);
    }
};

CPdfDocument::CPdfDocument(const QByteArray& glyphlessFont) : m_state(std::make_unique<CState>())
{
    if (m_state->module.IsLoaded())
        m_state->writer =
            m_state->module.create(glyphlessFont.constData(), size_t(glyphlessFont.size()), kTextFontName);
}

// Defined here because CState is complete only in this file.
CPdfDocument::~CPdfDocument() = default;

bool CPdfDocument::IsReady() const
{
    return m_state->writer;
}

void CPdfDocument::AddPage(QSizeF pageSize, const CPageImage& image, const QByteArray& text)
{
    if (!m_state->writer)
        return;
    // A named local, because `pageImage` points into its bytes during the call.
    const QByteArray dataFile = QFile::encodeName(image.dataFile);
    const ScannerPdfImage pageImage{image.encoding == CPageImage::EEncoding::Dct,
                                    image.size.width(),
                                    image.size.height(),
                                    image.components,
                                    image.invertedCmyk,
                                    dataFile.constData()};
    // Once false, `complete` stays false, yet later pages are still passed on. The bool() matters
    // for a bitwise and: true & 2 would be 0.
    m_state->complete &= bool(m_state->module.addPage(m_state->writer, pageSize.width(), pageSize.height(),
                                                      &pageImage, text.constData(), size_t(text.size())));
}

void CPdfDocument::AddBlankPage(QSizeF pageSize)
{
    if (!m_state->writer)
        return;
    m_state->complete &= bool(
        m_state->module.addPage(m_state->writer, pageSize.width(), pageSize.height(), nullptr, nullptr, 0));
}

bool CPdfDocument::Write(QIODevice& out, const std::atomic<bool>& stop)
{
    if (!m_state->writer || !m_state->complete)
        return false;
    // Lives on the stack, so it is valid only while the module's write runs.
    COutputContext context{out, stop};
    return m_state->module.write(m_state->writer, WriteToDevice, &context);
}
