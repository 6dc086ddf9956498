#include "pdf/PdfExport.h"

#include "library/PictureFile.h"
#include "library/PictureReader.h"
#include "pdf/PageImage.h"
#include "pdf/PageRecognition.h"
#include "pdf/PdfDocument.h"
#include "pdf/TextLayer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <optional>

namespace {

// The glyphless font is a few hundred bytes; anything far larger is not it.
constexpr qint64 kMaxFontBytes = qint64(1) << 20;
// The place of a picture that can't be read: an A4 page, in points.
const QSizeF kBlankPageSize(595.276, 841.89);
const QString kWordListBase = QStringLiteral("words");

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// Whether a file can be made in the target's folder and the target may be replaced: asked
// before the first picture is recognised, so the user isn't told only at the end.
bool CanWriteTarget(const QString& target)
{
    if (target.isEmpty() || QFileInfo(target).isDir() || IsWriteProtected(target))
        return false;
    QTemporaryFile probe(QFileInfo(target).absoluteDir().filePath(QStringLiteral(".pdf-probe-XXXXXX")));
    return probe.open();
}

EPdfExportStatus StatusOf(EPageRecognition recognition)
{
    switch (recognition) {
        case EPageRecognition::ProgramMissing:
            return EPdfExportStatus::ProgramMissing;
        case EPageRecognition::NoResult:
            return EPdfExportStatus::ProgramFailed;
        default:
            return EPdfExportStatus::Stopped;
    }
}

class CExportRun {
public:
    CExportRun(const CPdfExportRequest& request, const std::atomic<bool>& stop, const QByteArray& font)
        : m_request(request),
          m_stop(stop),
          m_document(font)
    {
    }

    bool HasFolder() const { return m_folder.isValid(); }
    bool HasWriter() const { return m_document.IsReady(); }

    // Adds the page of picture `index`; a status to end the run with when it can't go on.
    std::optional<EPdfExportStatus> AddPage(int index, QStringList& unreadable)
    {
        const QString& picture = m_request.pictures[index];
        const CPictureReader reader(picture);
        QByteArray data;
        std::optional<CPageImage> image = PageImageOf(reader, data);
        if (!image) {
            unreadable << picture;
            m_document.AddBlankPage(kBlankPageSize);
            return std::nullopt;
        }
        image->dataFile = m_folder.filePath(QStringLiteral("image-%1").arg(index));
        if (!WriteWhole(image->dataFile, data))
            return EPdfExportStatus::WriteFailed;
        // The program reads the bytes the reader read, never the user's file again.
        QString input = image->dataFile;
        if (image->encoding != CPageImage::EEncoding::Dct) {
            input = m_folder.filePath(QStringLiteral("picture"));
            if (!WriteWhole(input, reader.Bytes()))
                return EPdfExportStatus::WriteFailed;
        }
        QByteArray tsv;
        const EPageRecognition recognised = RecognizePage(
            m_request.program, input, m_folder.filePath(kWordListBase), m_request.language, m_stop, tsv);
        if (recognised != EPageRecognition::Done)
            return StatusOf(recognised);
        const QSizeF pageSize = PageSizeInPoints(reader);
        m_document.AddPage(pageSize, *image,
                           TextLayerOperators(ParseTsvWordBoxes(tsv), image->size, pageSize, kTextFontName));
        return std::nullopt;
    }

    EPdfExportStatus Write()
    {
        const bool written = ReplaceFileContent(
            m_request.target, [this](QIODevice& out) { return m_document.Write(out, m_stop); });
        if (written)
            return EPdfExportStatus::Saved;
        return m_stop.load() ? EPdfExportStatus::Stopped : EPdfExportStatus::WriteFailed;
    }

private:
    const CPdfExportRequest& m_request;
    const std::atomic<bool>& m_stop;
    QTemporaryDir m_folder;
    CPdfDocument m_document;
};

}  // namespace

QString GlyphlessFontPath()
{
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/pdf.ttf");
}

CPdfExportResult ExportSearchablePdf(const CPdfExportRequest& request, const std::atomic<bool>& stop,
                                     const std::function<void(int)>& pageDone)
{
    CPdfExportResult result;
    const std::optional<QByteArray> font = ReadPictureFile(request.font, kMaxFontBytes);
    if (!font || font->isEmpty()) {
        result.status = EPdfExportStatus::FontMissing;
        return result;
    }
    if (!CanWriteTarget(request.target)) {
        result.status = EPdfExportStatus::TargetNotWritable;
        return result;
    }
    CExportRun run(request, stop, *font);
    if (!run.HasWriter()) {
        result.status = EPdfExportStatus::WriterMissing;
        return result;
    }
    if (!run.HasFolder()) {
        result.status = EPdfExportStatus::WriteFailed;
        return result;
    }
    for (int i = 0; i < request.pictures.size(); ++i) {
        if (stop.load())
            return result;
        if (const std::optional<EPdfExportStatus> ended = run.AddPage(i, result.unreadable)) {
            result.status = *ended;
            return result;
        }
        if (pageDone)
            pageDone(i + 1);
    }
    result.status = run.Write();
    return result;
}
