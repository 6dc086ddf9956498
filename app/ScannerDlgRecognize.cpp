// Text recognition of the selected picture, and the recognized text's clear and save. The
// window only drives the recognition core: it asks for the language, makes the run and its
// temporary image, and lets a worker thread wait for the program; the worker reaches the
// window's controls only through the window's channel.

#include "ScannerDlg.h"

#include "library/CapturePaths.h"
#include "ocr/LanguageDlg.h"
#include "ocr/OcrManager.h"
#include "ocr/OcrRun.h"
#include "ocr/RecognitionImage.h"
#include "ocr/ResultFileCopy.h"
#include "ocr/ResultFileStamp.h"
#include "ocr/Utf8TextFile.h"
#include "platform/ModalBoxes.h"
#include "platform/ProgressBar.h"
#include "platform/WindowChannel.h"
#include "res/ResourceIds.h"

#include <QPlainTextEdit>

namespace {

const QString kNotice = QStringLiteral("温馨提示");
const QString kError = QStringLiteral("错误");
const QString kSelectPicture = QStringLiteral("请选择一张图片!");
const QString kRecognizing = QStringLiteral("识别中，请稍等...");
const QString kNoResultFile = QStringLiteral("文件目录请不要有空格!");
const QString kPictureUnreadable = QStringLiteral("无法读取这张图片，没有识别。");
const QString kTempImageNotWritten = QStringLiteral("无法写入识别用的临时图片，没有识别。");
const QString kTextFilter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||");
const QString kTextExtension = QStringLiteral("txt");

constexpr int kProgressEnd = 500;
constexpr int kProgressStep = 1;
constexpr int kPollMilliseconds = 10;

CScannerDlg& MainWindowOf(QWidget& window)
{
    return static_cast<CScannerDlg&>(window);
}

}  // namespace

void CScannerDlg::OnRecognize()
{
    // One run at a time: a second one would share the temporary image, the bar and the
    // run's members with the first. The button is disabled meanwhile; this covers a command
    // that arrives by another way.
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

    QStringList arguments;
    if (!PrepareRecognition(selected, language.m_nLanguage, arguments))
        return;
    m_ocrResultBefore = CResultFileStamp::Of(m_szOcrResultPath);
    m_bRecognizing = true;
    control(res::IDC_RECOGNIZE)->setEnabled(false);
    m_ocr->Start(arguments, [mainWindow = m_channel](CRecognitionProcess& program) {
        RecognizeThreadProc(mainWindow, program);
    });
}

bool CScannerDlg::PrepareRecognition(int picture, int language, QStringList& arguments)
{
    auto* text = control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT);
    text->setPlainText(kRecognizing);
    const QString tempImage = RecognitionTempImagePath();
    const COcrRun run = BuildOcrRun(m_pictures.At(picture), tempImage, language);
    m_strOcrPicture = run.picture;
    m_strOcrParameters = run.parameters;
    m_szOcrResultPath = run.resultPath;

    const RecognitionImageResult image = MakeRecognitionImage(m_strOcrPicture, tempImage);
    if (image != RecognitionImageResult::Written) {
        text->clear();
        const bool unreadable = image == RecognitionImageResult::PictureUnreadable;
        platform::MessageBox(this, unreadable ? kPictureUnreadable : kTempImageNotWritten, kError,
                             platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Stop);
        return false;
    }
    arguments = run.arguments;
    return true;
}

void CScannerDlg::RecognizeThreadProc(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                      CRecognitionProcess& program)
{
    using platform::WindowCall;
    program.Start();
    const WindowCall shown = mainWindow->Send([](QWidget& window) {
        platform::CProgressBar* bar = MainWindowOf(window).m_progress;
        bar->show();
        bar->SetRange(0, kProgressEnd);
        bar->SetStep(kProgressStep);
    });
    if (shown == WindowCall::Gone)
        return;
    // Steps are posted, so the wait never depends on how busy the window is.
    while (!program.WaitForEnd(kPollMilliseconds)) {
        if (mainWindow->Post([](QWidget& window) { MainWindowOf(window).m_progress->StepIt(); }) ==
            WindowCall::Gone)
            return;
    }
    mainWindow->Send([](QWidget& window) {
        CScannerDlg& dialog = MainWindowOf(window);
        dialog.m_progress->SetPos(kProgressEnd);
        dialog.ShowRecognizedText();
        dialog.EndRecognition();
    });
}

void CScannerDlg::ShowRecognizedText()
{
    QString text;
    const bool written = CResultFileStamp::Of(m_szOcrResultPath) != m_ocrResultBefore;
    if (!written || !ReadUtf8TextFile(m_szOcrResultPath, text))
        platform::MessageBox(this, kNoResultFile, kError, platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Stop);
    control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->setPlainText(text);
}

void CScannerDlg::EndRecognition()
{
    m_progress->hide();
    control(res::IDC_RECOGNIZE)->setEnabled(true);
    m_bRecognizing = false;
}

void CScannerDlg::StopRecognition()
{
    // The channel is closed by now, so the worker waits for nothing but its program.
    m_ocr->Stop();
}

void CScannerDlg::OnClearText()
{
    control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->clear();
}

void CScannerDlg::OnSaveText()
{
    if (control<QPlainTextEdit>(res::IDC_RECOGNIZED_TEXT)->toPlainText().isEmpty())
        return;
    platform::FileDialogRequest request;
    request.owner = this;
    request.mode = platform::FileDialogMode::Save;
    request.filter = kTextFilter;
    request.defaultExtension = kTextExtension;
    request.initialFile = m_szOcrResultPath;
    request.overwritePrompt = true;
    const QString chosen = platform::FileDialog(request);
    // Silent either way: what is saved is the result file as the program wrote it.
    if (!chosen.isEmpty())
        CopyResultFile(m_szOcrResultPath, chosen);
}
