// Text recognition of the selected picture, and the recognized text's clear and save. The
// window only drives the recognition core: it asks for the language and makes the run;
// a worker thread makes the temporary image, runs the program in the run's private
// folder, puts the result beside the picture and reads it; the worker reaches the
// window's controls only through the window's channel.

#include "ScannerDlg.h"

#include "library/CapturePaths.h"
#include "ocr/LanguageDlg.h"
#include "ocr/OcrManager.h"
#include "ocr/OcrRun.h"
#include "ocr/OrderedResult.h"
#include "ocr/RecognitionImage.h"
#include "ocr/RecognitionWorkFolder.h"
#include "ocr/ResultFileCopy.h"
#include "ocr/ResultPlacement.h"
#include "ocr/ResultRecord.h"
#include "ocr/TextBoxFill.h"
#include "ocr/Utf8TextFile.h"
#include "platform/ModalBoxes.h"
#include "platform/ProgressBar.h"
#include "platform/WindowChannel.h"
#include "res/ResourceIds.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

const QString kNotice = QStringLiteral("温馨提示");
const QString kError = QStringLiteral("错误");
const QString kSelectPicture = QStringLiteral("请选择一张图片!");
const QString kRecognizing = QStringLiteral("识别中，请稍等...");
const QString kNoResultFile = QStringLiteral("文件目录请不要有空格!");
const QString kPictureUnreadable = QStringLiteral("无法读取这张图片，没有识别。");
const QString kTempImageNotWritten = QStringLiteral("无法写入识别用的临时图片，没有识别。");
const QString kReplaceResult = QStringLiteral("「%1」已存在，识别结果将替换它。要继续吗？");
const QString kResultNameNotAFile = QStringLiteral("「%1」不是普通文件，识别结果没有保存。");
const QString kResultNotWritten = QStringLiteral("无法写入识别结果「%1」。");
const QString kNoTextFound = QStringLiteral("没有识别出文字。");
const QString kPictureTooSmall = QStringLiteral(
    "没有识别出文字。这张图片只有 %1 × %2 像素，看不清页面上的字：请在视频窗口中选择更大的分辨率"
    "（长边至少 %3 像素），再拍一张。");
const QString kTextFilter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||");
const QString kTextExtension = QStringLiteral("txt");
// In the program's own folder, beside the temporary image.

constexpr int kProgressEnd = 500;
constexpr int kProgressStep = 1;
constexpr int kPollMilliseconds = 10;
// The longer side a picture of a page needs for its text: below it, the 10 pt letters of
// an A4 page that fills the picture are less than about 19 pixels high (8 at 640 × 480),
// smaller than the recognition program reads reliably.
constexpr int kLongerSideForText = 1600;

CScannerDlg& MainWindowOf(QWidget& window)
{
    return static_cast<CScannerDlg&>(window);
}

QString FileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// What the text box says when the result holds no text: why, where the picture's size
// explains it.
QString NoTextMessage(QSize picture)
{
    if (picture.isValid() && qMax(picture.width(), picture.height()) < kLongerSideForText)
        return kPictureTooSmall.arg(picture.width()).arg(picture.height()).arg(kLongerSideForText);
    return kNoTextFound;
}

}  // namespace

struct CScannerDlg::RecognitionRun {
    COcrRun run;
    QString tempImage;
    QString record;
    int language = kSimplifiedChinese;  // the dialog's choice, kept with the result
    std::shared_ptr<CRecognitionWorkFolder> folder;
};

void CScannerDlg::OnRecognize()
{
    // One run at a time, and none during a PDF export: a second one would share the work
    // folder, the bar and the run's members with the first. The button stays enabled; this
    // refuses the command however it arrives.
    if (ProgressBarBusy() || !m_channel)
        return;
    const int selected = SelectedPicture();
    if (selected < 0) {
        platform::MessageBox(this, kSelectPicture, kNotice);
        return;
    }
    CLanguageDlg language;
    // The window may have begun to close while the dialog was open.
    if (language.DoModal() != platform::IDC_OK || !m_channel->IsOpen())
        return;

    auto run = std::make_shared<RecognitionRun>();
    run->folder = std::make_shared<CRecognitionWorkFolder>();
    run->tempImage = RecognitionTempImagePath();
    run->record = ScannerFolder() + QLatin1String(kResultRecordName);
    run->language = language.m_nLanguage;
    run->run =
        BuildOcrRun(m_pictures.At(selected), run->tempImage, run->folder->OutputBase(), language.m_nLanguage);
    m_strOcrPicture = run->run.picture;
    m_strOcrParameters = run->run.parameters;
    m_szOcrResultPath = run->run.resultPath;
    control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->setPlainText(kRecognizing);
    m_bRecognizing = true;
    m_ocr->Start(run->run.arguments, [mainWindow = m_channel, run](CRecognitionProcess& program) {
        RecognizeThreadProc(mainWindow, *run, program);
    });
}

void CScannerDlg::RecognizeThreadProc(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                      const RecognitionRun& run, CRecognitionProcess& program)
{
    QSize pictureSize;
    const RecognitionImageResult image =
        run.folder->IsValid() ? MakeRecognitionImage(run.run.picture, run.tempImage, &pictureSize)
                              : RecognitionImageResult::NotWritten;
    if (image != RecognitionImageResult::Written) {
        FailRecognition(mainWindow, image == RecognitionImageResult::PictureUnreadable
                                        ? kPictureUnreadable
                                        : kTempImageNotWritten);
        return;
    }
    if (!RunProgramWithProgress(mainWindow, program))
        return;
    // The folder is the run's own: a result in it can only be this run's.
    QString text;
    if (PutResultInReadingOrder(run.run) == EOrderedResult::NotWritten) {
        run.folder->Remove();
        FailRecognition(mainWindow, kResultNotWritten.arg(run.run.resultPath));
        return;
    }
    if (!ReadUtf8TextFile(run.run.programResultPath, text)) {
        run.folder->Remove();
        FailRecognition(mainWindow, kNoResultFile);
        return;
    }
    const bool placed = PutResultBesidePicture(mainWindow, run);
    // Nothing of the run is left in the temporary folder once the window shows its end.
    run.folder->Remove();
    if (!placed)
        return;
    // The result file stays as it is, empty; the box tells why nothing is in it.
    text = text.trimmed().isEmpty() ? NoTextMessage(pictureSize) : BreakLongLines(text);
    mainWindow->Send(
        [text = std::move(text)](QWidget& window) { MainWindowOf(window).ShowRecognizedText(text); });
}

bool CScannerDlg::RunProgramWithProgress(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                         CRecognitionProcess& program)
{
    using platform::WindowCall;
    program.Start();
    const WindowCall shown = mainWindow->Send([](QWidget& window) {
        platform::CProgressBar* bar = MainWindowOf(window).m_progress;
        bar->setAccessibleName(kRecognitionProgressName);
        bar->show();
        bar->SetRange(0, kProgressEnd);
        bar->SetStep(kProgressStep);
    });
    if (shown == WindowCall::Gone)
        return false;
    // Steps are posted, so the wait never depends on how busy the window is.
    while (!program.WaitForEnd(kPollMilliseconds)) {
        if (mainWindow->Post([](QWidget& window) { MainWindowOf(window).m_progress->StepIt(); }) ==
            WindowCall::Gone)
            return false;
    }
    return mainWindow->Send([](QWidget& window) { MainWindowOf(window).m_progress->SetPos(kProgressEnd); }) ==
           WindowCall::Delivered;
}

bool CScannerDlg::PutResultBesidePicture(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                         const RecognitionRun& run)
{
    const QString& target = run.run.resultPath;
    const CResultRecord record(run.record);
    const EResultTarget found = ExamineResultTarget(target, run.run.picture, record);
    if (found == EResultTarget::OtherFile && !AskToReplace(mainWindow, target))
        return false;
    EResultPlaced placed =
        found == EResultTarget::NotRegularFile
            ? EResultPlaced::NotRegularFile
            : PlaceResultFile(run.run.programResultPath, target, found != EResultTarget::Free);
    // A file came to the name during the run.
    if (placed == EResultPlaced::TargetTaken) {
        if (!AskToReplace(mainWindow, target))
            return false;
        placed = PlaceResultFile(run.run.programResultPath, target, true);
    }
    switch (placed) {
        case EResultPlaced::Placed:
            record.Remember(target, run.run.picture, run.language);
            return true;
        case EResultPlaced::NotRegularFile:
            FailRecognition(mainWindow, kResultNameNotAFile.arg(FileNameOf(target)));
            return false;
        default:
            FailRecognition(mainWindow, kResultNotWritten.arg(target));
            return false;
    }
}

bool CScannerDlg::AskToReplace(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                               const QString& target)
{
    // The call may finish after the worker stopped waiting for it (the window closing).
    auto answer = std::make_shared<int>(platform::IDNO);
    const QString question = kReplaceResult.arg(FileNameOf(target));
    const platform::WindowCall asked = mainWindow->Send([answer, question](QWidget& window) {
        *answer = platform::MessageBox(&window, question, kNotice, platform::MessageBoxButtons::YesNo);
    });
    if (asked == platform::WindowCall::Delivered && *answer == platform::IDYES)
        return true;
    // No: the run ends with nothing changed beside the picture and no text shown.
    mainWindow->Send([](QWidget& window) { MainWindowOf(window).EndRecognitionWithoutText(); });
    return false;
}

void CScannerDlg::FailRecognition(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                  const QString& text)
{
    mainWindow->Send([text](QWidget& window) {
        platform::MessageBox(&window, text, kError, platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Stop);
        MainWindowOf(window).EndRecognitionWithoutText();
    });
}

void CScannerDlg::ShowRecognizedText(const QString& text)
{
    delete m_textFill;
    m_textFill = new CTextBoxFill(control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT), text, [this] {
        m_textFill->deleteLater();
        m_textFill = nullptr;
        EndRecognition();
    });
}

void CScannerDlg::EndRecognitionWithoutText()
{
    control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->clear();
    EndRecognition();
}

void CScannerDlg::EndRecognition()
{
    m_progress->hide();
    m_bRecognizing = false;
}

void CScannerDlg::StopRecognition()
{
    // The channel is closed by now, so the worker waits for nothing but its program.
    m_ocr->Stop();
}

void CScannerDlg::OnClearText()
{
    // A text still going in would go on filling the box after it was cleared.
    if (m_textFill) {
        delete m_textFill;
        EndRecognition();
    }
    control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->clear();
}

void CScannerDlg::OnSaveText()
{
    if (control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->document()->isEmpty())
        return;
    platform::FileDialogRequest request;
    request.owner = this;
    request.mode = platform::FileDialogMode::Save;
    request.filter = kTextFilter;
    request.defaultExtension = kTextExtension;
    request.initialFile = m_szOcrResultPath;
    request.overwritePrompt = true;
    const QString chosen = platform::FileDialog(request);
    // What is saved is the result file as the program wrote it; only a failure is told.
    if (!chosen.isEmpty() && !CopyResultFile(m_szOcrResultPath, chosen))
        ShowSaveFailed(chosen);
}
