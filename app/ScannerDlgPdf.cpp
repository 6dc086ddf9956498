// The searchable PDF of the run's pictures. The window only drives the PDF core: it picks
// the pages, asks for the language and the file, and lets a worker thread make the file;
// the worker reaches the window's controls only through the window's channel.

#include "ScannerDlg.h"

#include "library/CapturePaths.h"
#include "ocr/LanguageDlg.h"
#include "ocr/OcrManager.h"
#include "ocr/ResultRecord.h"
#include "pdf/PdfExporter.h"
#include "platform/ListView.h"
#include "platform/ModalBoxes.h"
#include "platform/ProgressBar.h"
#include "platform/WindowChannel.h"

#include <QDateTime>

namespace {

const QString kNotice = QStringLiteral("温馨提示");
const QString kError = QStringLiteral("错误");
const QString kNoPictures = QStringLiteral("请先拍摄或导入图片");
const QString kSaved = QStringLiteral("PDF已保存：");
const QString kUnreadable = QStringLiteral("无法读取，这一页没有文字：");
const QString kNotSaved = QStringLiteral("PDF没有保存。");
const QString kProgramMissing = QStringLiteral("无法启动识别程序。");
const QString kProgramFailed = QStringLiteral("识别程序没有给出结果。");
const QString kFontMissing = QStringLiteral("找不到文字层的字体。");
const QString kWriterMissing = QStringLiteral("找不到生成PDF文件的模块，请重新安装本程序。");
const QString kTargetNotWritable = QStringLiteral("无法写入这个文件：");
const QString kWriteFailed = QStringLiteral("PDF文件没能完整写入（磁盘可能已满）。");
const QString kPdfFilter = QStringLiteral("PDF文件(*.pdf)|*.pdf||");
const QString kPdfExtension = QStringLiteral("pdf");
// The proposed file name: the local date and time to the second.
const QString kPdfNameFormat = QStringLiteral("yyyyMMdd-HHmmss'.pdf'");

CScannerDlg& MainWindowOf(QWidget& window)
{
    return static_cast<CScannerDlg&>(window);
}

QString FailureText(const CPdfExportResult& result, const QString& target)
{
    switch (result.status) {
        case EPdfExportStatus::ProgramMissing:
            return kProgramMissing;
        case EPdfExportStatus::ProgramFailed:
            return kProgramFailed;
        case EPdfExportStatus::FontMissing:
            return kFontMissing;
        case EPdfExportStatus::WriterMissing:
            return kWriterMissing;
        case EPdfExportStatus::TargetNotWritable:
            return kTargetNotWritable + target;
        default:
            return kWriteFailed;
    }
}

}  // namespace

void CScannerDlg::OnExportPdf()
{
    // The bar shows one run at a time; recognition and a running export keep it.
    if (ProgressBarBusy() || !m_channel)
        return;
    const QStringList pages = PdfPages();
    if (pages.isEmpty()) {
        platform::MessageBox(this, kNoPictures, kNotice);
        return;
    }
    CLanguageDlg language;
    if (language.DoModal() != platform::IDC_OK || !m_channel->IsOpen())
        return;
    const QString target = ChoosePdfTarget();
    if (target.isEmpty() || !m_channel->IsOpen())
        return;

    m_bExportingPdf = true;
    m_progress->SetRange(0, int(pages.size()));
    m_progress->SetPos(0);
    // A screen reader names the bar after the work it shows.
    m_progress->setAccessibleName(kPdfProgressName);
    m_progress->show();
    CPdfExportRequest request;
    request.program = m_ocr->Program();
    request.pictures = pages;
    request.language = language.m_nLanguage;
    // Pages recognised before are read in the language they were recognised in.
    request.record = ScannerFolder() + QLatin1String(kResultRecordName);
    request.target = target;
    const std::shared_ptr<platform::CWindowChannel> mainWindow = m_channel;
    m_pdf->Start(
        request,
        [mainWindow](int done) {
            mainWindow->Post([done](QWidget& window) { MainWindowOf(window).m_progress->SetPos(done); });
        },
        [mainWindow, target](const CPdfExportResult& result) {
            mainWindow->Send(
                [result, target](QWidget& window) { MainWindowOf(window).ShowPdfResult(result, target); });
        });
}

QStringList CScannerDlg::PdfPages() const
{
    QStringList pages;
    for (int item = m_list->GetNextSelectedItem(-1); item >= 0; item = m_list->GetNextSelectedItem(item))
        pages << m_pictures.At(item);
    if (pages.isEmpty()) {
        for (qsizetype i = 0; i < m_pictures.Count(); ++i)
            pages << m_pictures.At(i);
    }
    return pages;
}

QString CScannerDlg::ChoosePdfTarget()
{
    platform::FileDialogRequest request;
    request.owner = this;
    request.mode = platform::FileDialogMode::Save;
    request.filter = kPdfFilter;
    request.defaultExtension = kPdfExtension;
    request.initialFolder = CaptureFolderWithoutSlash();
    request.initialFile = QDateTime::currentDateTime().toString(kPdfNameFormat);
    request.overwritePrompt = true;
    return platform::FileDialog(request);
}

void CScannerDlg::ShowPdfResult(const CPdfExportResult& result, const QString& target)
{
    m_progress->hide();
    m_bExportingPdf = false;
    if (result.status == EPdfExportStatus::Stopped)
        return;
    if (result.status != EPdfExportStatus::Saved) {
        platform::MessageBox(this, FailureText(result, target) + u'\n' + kNotSaved, kError,
                             platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Stop);
        return;
    }
    QString text = kSaved + target;
    for (const QString& picture : result.unreadable)
        text += u'\n' + kUnreadable + picture;
    platform::MessageBox(this, text, kNotice);
}

void CScannerDlg::StopPdfExport()
{
    // The channel is closed by now, so the worker waits for nothing but its program.
    m_pdf->Stop();
}
