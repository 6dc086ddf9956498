// Runs a PDF export, or only the writing of its file, as the program does, and then waits
// for good: a test kills this process with SIGKILL part way, which gives it no chance to
// clean up, and looks at what it left beside the target and in the temporary folder.
//
//   pdf_export_starter export PROGRAM TARGET PICTURE...   the whole export, in English
//   pdf_export_starter write TARGET named|unnamed READY   writes part of a file at TARGET,
//                                                         then makes READY and waits

#include "ocr/OcrRun.h"
#include "ocr/RecognitionWorkFolder.h"
#include "pdf/PdfExport.h"
#include "pdf/PdfTargetFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QStringList>

#include <unistd.h>

namespace {

constexpr int kPartBytes = 64 * 1024;

[[noreturn]] void WaitForGood()
{
    for (;;)
        ::pause();
}

int Export(const QStringList& arguments)
{
    if (arguments.size() < 3)
        return 2;
    CPdfExportRequest request;
    request.program = arguments[0];
    request.target = arguments[1];
    request.pictures = arguments.mid(2);
    request.language = kEnglish;
    const std::atomic<bool> stop{false};
    ExportSearchablePdf(request, stop);
    WaitForGood();
}

int Write(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return 2;
    CRecognitionWorkFolder folder(kPdfExportFolderKind);
    const QString ready = arguments[2];
    WritePdfTarget(
        arguments[0], folder,
        [&ready](QIODevice& out) {
            if (out.write(QByteArray(kPartBytes, '%')) != kPartBytes || !static_cast<QFile&>(out).flush())
                return false;
            QFile(ready).open(QIODevice::WriteOnly);
            WaitForGood();
        },
        arguments[1] == QLatin1String("unnamed"));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    if (arguments[0] == QLatin1String("export"))
        return Export(arguments.mid(1));
    if (arguments[0] == QLatin1String("write"))
        return Write(arguments.mid(1));
    return 2;
}
