#include "pdf/PdfExport.h"

#include "library/PictureFile.h"
#include "library/PictureReader.h"
#include "ocr/RecognitionWorkFolder.h"
#include "pdf/PageImage.h"
#include "pdf/PageRecognition.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfTargetFile.h"
#include "pdf/TextLayer.h"

#include <QFileInfo>
#include <QMap>

#include <optional>
#include <vector>

namespace {

// The glyphless font is a few hundred bytes; anything far larger is not it.
constexpr qint64 kMaxFontBytes = qint64(1) << 20;
// The place of a picture that can't be read: an A4 page, in points.
const QSizeF kBlankPageSize(595.276, 841.89);

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// The decoded samples of a picture of another kind than JPEG as a portable grey or pixel
// map: the program reads exactly what this reader decoded, whatever its own reader of the
// original kind would make of it (or refuse).
QByteArray PortableMap(const CPageImage& image, const QByteArray& samples)
{
    const QByteArray header = (image.components == 1 ? "P5\n" : "P6\n") +
                              QByteArray::number(image.size.width()) + ' ' +
                              QByteArray::number(image.size.height()) + "\n255\n";
    return header + samples;
}

// Whether a file can be made in the target's folder and the target may be replaced: asked
// before the first picture is recognised, so the user isn't told only at the end.
bool CanWriteTarget(const QString& target)
{
    return !target.isEmpty() && !QFileInfo(target).isDir() && !IsWriteProtected(target) &&
           CanMakeFileBeside(target);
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

// A picture that became a page with an image: its image, its size, and where its word
// list is in the program's output.
struct CReadPage {
    CPageImage image;
    QSizeF size;
    int recognised = 0;  // its page number among the pictures the program is given, from 1
};

class CExportRun {
public:
    CExportRun(const CPdfExportRequest& request, const std::atomic<bool>& stop, const QByteArray& font)
        : m_request(request),
          m_stop(stop),
          m_folder(kPdfExportFolderKind),
          m_document(font)
    {
    }

    bool HasFolder() const { return m_folder.IsValid(); }
    bool HasWriter() const { return m_document.IsReady(); }

    // Reads picture `index` through the picture reader, within the recognition's budget,
    // and puts a copy of what was read in the private folder: the program reads that copy,
    // never the user's file again. False when the copy can't be written.
    bool ReadPicture(int index, QStringList& unreadable)
    {
        const QString& picture = m_request.pictures[index];
        const CPictureReader reader(picture);
        QByteArray data;
        std::optional<CPageImage> image = PageImageOf(reader, data);
        if (!image) {
            unreadable << picture;
            m_pages.emplace_back();
            return true;
        }
        const QString name = QStringLiteral("image-%1").arg(index);
        image->dataFile = m_folder.FilePath(name);
        if (!WriteWhole(image->dataFile, data))
            return false;
        QString input = name;
        if (image->encoding != CPageImage::EEncoding::Dct) {
            input = QStringLiteral("picture-%1").arg(index);
            if (!WriteWhole(m_folder.FilePath(input), PortableMap(*image, data)))
                return false;
        }
        m_inputs << input;
        m_pages.emplace_back(CReadPage{*image, PageSizeInPoints(reader), int(m_inputs.size())});
        return true;
    }

    // One run of the program for every page that was read; `pagesDone` as it finishes them.
    std::optional<EPdfExportStatus> Recognise(const std::function<void(int)>& pagesDone)
    {
        if (m_inputs.isEmpty())
            return std::nullopt;
        QByteArray tsv;
        const EPageRecognition recognised = RecognizePages(
            {m_request.program, m_folder.Path(), m_inputs, m_request.language}, m_stop,
            [&](int done) { pagesDone(PicturesDoneWith(done)); }, tsv);
        if (recognised != EPageRecognition::Done)
            return StatusOf(recognised);
        m_words = ParseTsvPages(tsv);
        // A page the program never reported (it gave up half way) has no word list.
        for (int page = 1; page <= m_inputs.size(); ++page) {
            if (!m_words.contains(page))
                return EPdfExportStatus::ProgramFailed;
        }
        return std::nullopt;
    }

    // The pages in the pictures' order: the image and its text layer, or an empty page.
    void BuildPages()
    {
        for (const std::optional<CReadPage>& page : m_pages) {
            if (!page) {
                m_document.AddBlankPage(kBlankPageSize);
                continue;
            }
            m_document.AddPage(page->size, page->image,
                               TextLayerOperators(m_words.value(page->recognised), page->image.size,
                                                  page->size, kTextFontName));
        }
    }

    EPdfExportStatus Write()
    {
        const bool written = WritePdfTarget(m_request.target, m_folder,
                                            [this](QIODevice& out) { return m_document.Write(out, m_stop); });
        if (written)
            return EPdfExportStatus::Saved;
        return m_stop.load() ? EPdfExportStatus::Stopped : EPdfExportStatus::WriteFailed;
    }

private:
    // How many pictures are done once the program finished `recognised` of its pages: those
    // up to the next one it still has to read (unreadable ones are done at once).
    int PicturesDoneWith(int recognised) const
    {
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (m_pages[i] && m_pages[i]->recognised > recognised)
                return int(i);
        }
        return int(m_pages.size());
    }

    const CPdfExportRequest& m_request;
    const std::atomic<bool>& m_stop;
    CRecognitionWorkFolder m_folder;
    CPdfDocument m_document;
    std::vector<std::optional<CReadPage>> m_pages;  // nothing: the picture can't be read
    QStringList m_inputs;                           // the copies the program reads, in order
    QMap<int, QList<COcrLine>> m_words;             // by the program's page number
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
        if (!run.ReadPicture(i, result.unreadable)) {
            result.status = EPdfExportStatus::WriteFailed;
            return result;
        }
    }
    // Steps once for every page, in order, whatever the program reports at once.
    int reported = 0;
    const auto pagesDone = [&](int done) {
        for (; reported < done; ++reported) {
            if (pageDone)
                pageDone(reported + 1);
        }
    };
    if (const std::optional<EPdfExportStatus> ended = run.Recognise(pagesDone)) {
        result.status = *ended;
        return result;
    }
    if (stop.load())
        return result;
    pagesDone(int(request.pictures.size()));
    run.BuildPages();
    result.status = run.Write();
    return result;
}
