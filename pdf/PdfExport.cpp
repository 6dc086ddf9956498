#include "pdf/PdfExport.h"

#include "library/PictureFile.h"
#include "library/PictureReader.h"
#include "ocr/RecognitionThreads.h"
#include "ocr/RecognitionWorkFolder.h"
#include "ocr/ResultRecord.h"
#include "pdf/PageImage.h"
#include "pdf/PageRecognition.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfTargetFile.h"
#include "pdf/RecognitionPlan.h"
#include "pdf/TextLayer.h"

#include <QFileInfo>
#include <QMap>
#include <QThread>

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

// A picture that became a page with an image: its image, its size, and which of the
// pictures the program is given it is.
struct CReadPage {
    CPageImage image;
    QSizeF size;
    int input = 0;  // its index among the copies the program reads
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
        m_pages.emplace_back(CReadPage{*image, PageSizeInPoints(reader), int(m_inputs.size())});
        m_inputs << input;
        m_inputPictures << picture;
        m_largestPixels = qMax(m_largestPixels, qint64(image->size.width()) * image->size.height());
        return true;
    }

    // The program on every page that was read, a run for each batch of the plan;
    // `picturesDone` as it finishes them.
    std::optional<EPdfExportStatus> Recognise(const std::function<void(int)>& picturesDone)
    {
        if (m_inputs.isEmpty())
            return std::nullopt;
        // Every core the export may run on (what taskset gives it), busy or not: programs
        // of one thread each never wait for each other, so on a busy machine each still
        // gets its fair share of a core, where the threads of one program lose their time
        // waiting for the slowest.
        const int cores = m_request.cores > 0 ? m_request.cores : QThread::idealThreadCount();
        CRecognitionPlan plan =
            PlanRecognition(Languages(), cores,
                            RunsMemoryHolds(AvailableMemoryBytes(), RecognitionRunBytes(m_largestPixels)));
        // Threads only where the cores outnumber the runs, and only as many as the load
        // leaves idle: those of one program do wait for each other.
        plan.threads = qMin(plan.threads, RecognitionThreadCount());
        m_recognised.assign(m_inputs.size(), false);
        QList<QByteArray> tsv;
        const EPageRecognition recognised = RecognizePages(
            {m_request.program, m_folder.Path(), m_inputs, plan}, m_stop,
            [&](int batch, int done) {
                for (int page = 0; page < done; ++page)
                    m_recognised[plan.batches[batch].pages[page]] = true;
                picturesDone(PicturesDone());
            },
            tsv);
        if (recognised != EPageRecognition::Done)
            return StatusOf(recognised);
        m_words.resize(m_inputs.size());
        for (qsizetype batch = 0; batch < plan.batches.size(); ++batch) {
            const QMap<int, QList<COcrLine>> pages = ParseTsvPages(tsv[batch]);
            const QList<int>& inputs = plan.batches[batch].pages;
            // A page the program never reported (it gave up half way) has no word list.
            for (int page = 1; page <= inputs.size(); ++page) {
                if (!pages.contains(page))
                    return EPdfExportStatus::ProgramFailed;
                m_words[inputs[page - 1]] = pages[page];
            }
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
            m_document.AddPage(
                page->size, page->image,
                TextLayerOperators(m_words[page->input], page->image.size, page->size, kTextFontName));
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
    // Each copy's language: the one its picture was recognised in before, else the dialog's.
    QList<int> Languages() const
    {
        QList<int> languages;
        for (const std::optional<int>& recorded :
             CResultRecord(m_request.record).LanguagesOf(m_inputPictures))
            languages << recorded.value_or(m_request.language);
        return languages;
    }

    // How many pictures are done: those recognised, and an unreadable one once the picture
    // before it is (at once when it leads).
    int PicturesDone() const
    {
        int done = 0;
        bool previousDone = true;
        for (const std::optional<CReadPage>& page : m_pages) {
            if (page)
                previousDone = m_recognised[page->input];
            done += previousDone ? 1 : 0;
        }
        return done;
    }

    const CPdfExportRequest& m_request;
    const std::atomic<bool>& m_stop;
    CRecognitionWorkFolder m_folder;
    CPdfDocument m_document;
    std::vector<std::optional<CReadPage>> m_pages;  // nothing: the picture can't be read
    QStringList m_inputs;                           // the copies the program reads
    QStringList m_inputPictures;                    // each copy's picture
    qint64 m_largestPixels = 0;
    std::vector<bool> m_recognised;  // by copy: the program has finished it
    QList<QList<COcrLine>> m_words;  // by copy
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
