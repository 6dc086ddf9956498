#include "capture/VideoDlg.h"

#include "capture/AutoCapture.h"
#include "capture/CaptureGraph.h"
#include "capture/VideoPreview.h"
#include "library/StillName.h"
#include "page/PageFinder.h"
#include "platform/FlatButton.h"
#include "platform/MainWindow.h"
#include "platform/ModalBoxes.h"
#include "platform/PictureAddedEvent.h"
#include "platform/WindowChannel.h"
#include "res/Background.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// What the window asks of the camera, and the size of its stills.
constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 480;
constexpr int kVideoFrameRate = 15;
constexpr int kFirstVideoDevice = 1;
constexpr int kFirstAudioDevice = 1;

const QString kNoCameraText = QStringLiteral("请插入USB视频设备!");
const QString kNoticeCaption = QStringLiteral("温馨提示");
const QString kAutoCaptureTip = QStringLiteral("页面放好不动后自动拍照");
const QString kCameraName = QStringLiteral("摄像头");
const QString kFrameSizeName = QStringLiteral("分辨率");

}  // namespace

namespace capture {

// What the grabber reported of each still it took, in order.
struct StillReport {
    quint64 request = 0;
    QString path;
    bool written = false;
};

class CStillReports {
public:
    void Add(StillReport report)
    {
        const std::lock_guard lock(m_lock);
        m_reports.push_back(std::move(report));
    }
    std::vector<StillReport> TakeAll()
    {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_reports, {});
    }

private:
    std::mutex m_lock;
    std::vector<StillReport> m_reports;
};

}  // namespace capture

const platform::CommandEntry<CVideoDlg> CVideoDlg::kCommands[] = {
    {res::IDC_TAKE_PHOTO, &CVideoDlg::OnTakePhoto},
    {res::IDC_BLACK_WHITE, &CVideoDlg::OnBlackWhite},
    {res::IDC_NORMAL, &CVideoDlg::OnNormal},
    {res::IDC_AUTO_CAPTURE, &CVideoDlg::OnAutoCapture},
    // A choice made in either drop-down list, with the mouse or the keys.
    {res::IDC_CAMERA, &CVideoDlg::OnChooseCamera},
    {res::IDC_FRAME_SIZE, &CVideoDlg::OnChooseSize},
};

CVideoDlg::CVideoDlg(QWidget* parent) : CDialog(res::LoadDialogTemplate(res::IDD_VIDEO_DIALOG), parent)
{
    // The preview control is the window's own kind of static control.
    Builder().SetControlFactory(
        [](const platform::ControlTemplate& control, QWidget* parentWidget) -> QWidget* {
            if (control.id != res::IDC_VIDEO_PREVIEW)
                return nullptr;
            return new capture::CVideoPreview(parentWidget);
        });
}

CVideoDlg::~CVideoDlg()
{
    // A window destroyed without being closed still stops its camera first.
    OnClose();
}

void CVideoDlg::DoDataExchange()
{
    m_preview = control<capture::CVideoPreview>(res::IDC_VIDEO_PREVIEW);
    if (m_preview)
        m_preview->setAccessibleName(QStringLiteral("实时画面"));
    auto* normal = control<QAbstractButton>(res::IDC_NORMAL);
    platform::ShowModeButtons({control<QAbstractButton>(res::IDC_BLACK_WHITE), normal}, normal);
    if (auto* autoBox = control<QCheckBox>(res::IDC_AUTO_CAPTURE)) {
        autoBox->setToolTip(kAutoCaptureTip);
        autoBox->setAccessibleName(autoBox->text());
        autoBox->setAccessibleDescription(kAutoCaptureTip);
    }
    if (auto* cameraBox = control<QComboBox>(res::IDC_CAMERA))
        cameraBox->setAccessibleName(kCameraName);
    if (auto* sizeBox = control<QComboBox>(res::IDC_FRAME_SIZE))
        sizeBox->setAccessibleName(kFrameSizeName);
}

QString CVideoDlg::SizeText(QSize size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

bool CVideoDlg::OnInitDialog()
{
    DoDataExchange();
    m_channel = platform::CWindowChannel::Open(this);
    m_stillReports = std::make_shared<capture::CStillReports>();
    MakeAutoCapture();
    m_settings = capture::CCameraSettings::Load();
    m_cameras = capture::ListCameras();
    ChooseStartCamera();
    FillCameraBox();
    if (StartCapture() == CCaptureGraph::kNoCamera) {
        TellNoCamera();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    FillSizeBox();
    return true;
}

void CVideoDlg::ChooseStartCamera()
{
    m_nCamera = 0;
    m_chosenSize = QSize();
    const auto& last = m_settings.LastCamera();
    for (int i = 0; last && i < m_cameras.size(); ++i)
        if (capture::CameraId{m_cameras[i].path, m_cameras[i].name} == *last) {
            m_nCamera = i;
            break;
        }
    // A kept size the camera no longer offers falls back to the default.
    if (const auto camera = ChosenCameraId()) {
        const QSize kept = m_settings.SizeOf(*camera);
        if (m_cameras[m_nCamera].sizes.contains(kept))
            m_chosenSize = kept;
    }
}

std::optional<capture::CameraId> CVideoDlg::ChosenCameraId() const
{
    if (m_nCamera < 0 || m_nCamera >= m_cameras.size())
        return std::nullopt;
    return capture::CameraId{m_cameras[m_nCamera].path, m_cameras[m_nCamera].name};
}

void CVideoDlg::FillCameraBox()
{
    auto* box = control<QComboBox>(res::IDC_CAMERA);
    if (!box)
        return;
    box->clear();
    for (const capture::CameraInfo& camera : m_cameras)
        box->addItem(camera.name);
    box->setCurrentIndex(m_cameras.isEmpty() ? -1 : m_nCamera);
}

void CVideoDlg::FillSizeBox()
{
    auto* box = control<QComboBox>(res::IDC_FRAME_SIZE);
    if (!box)
        return;
    box->clear();
    if (m_nCamera < 0 || m_nCamera >= m_cameras.size())
        return;
    for (const QSize& size : m_cameras[m_nCamera].sizes)
        box->addItem(SizeText(size), size);
    // The size in use: the one chosen, else the one the default format gave.
    const QSize shown = !m_chosenSize.isEmpty() ? m_chosenSize
                        : m_pCapture            ? m_pCapture->FrameSize()
                                                : QSize();
    box->setCurrentIndex(int(m_cameras[m_nCamera].sizes.indexOf(shown)));
}

int CVideoDlg::StartCapture()
{
    m_bStreamFailed = false;
    m_pCapture = std::make_unique<CCaptureGraph>(kVideoWidth, kVideoHeight, kVideoFrameRate);
    m_pCapture->SetChosenSize(m_chosenSize);
    ConnectStreamEvents();
    const int built = m_pCapture->Build(m_preview, m_nCamera + kFirstVideoDevice, kFirstAudioDevice);
    if (built == CCaptureGraph::kNoCamera)
        return built;
    m_pCapture->Connect();
    m_pCapture->Run();
    return built;
}

void CVideoDlg::RestartCapture()
{
    // No still is awaited here: the wait lets no input through, so no choice comes in it.
    m_pCapture.reset();
    TakeStillReports();
    // A camera gone since it was listed, or one that fails at the new size, is told as an
    // unplugged one is: the picture stays black and "拍照" says the camera is missing.
    if (StartCapture() == CCaptureGraph::kNoCamera)
        OnStreamError();
}

void CVideoDlg::KeepChoice()
{
    const auto camera = ChosenCameraId();
    if (!camera)
        return;
    m_settings.SetLastCamera(*camera);
    if (!m_chosenSize.isEmpty())
        m_settings.SetSize(*camera, m_chosenSize);
    // A file that can't be written costs only the memory of the choice for the next start.
    m_settings.Save();
}

// The camera in use chosen again starts it again only when it had failed: plugged back in,
// it shows its picture once more.
void CVideoDlg::OnChooseCamera()
{
    const auto* box = control<QComboBox>(res::IDC_CAMERA);
    if (!box || box->currentIndex() < 0 || box->currentIndex() >= m_cameras.size() ||
        (box->currentIndex() == m_nCamera && m_pCapture && !m_bStreamFailed))
        return;
    m_nCamera = box->currentIndex();
    const QSize kept = m_settings.SizeOf(*ChosenCameraId());
    m_chosenSize = m_cameras[m_nCamera].sizes.contains(kept) ? kept : QSize();
    RestartCapture();
    FillSizeBox();
    KeepChoice();
}

void CVideoDlg::OnChooseSize()
{
    const auto* box = control<QComboBox>(res::IDC_FRAME_SIZE);
    if (!box || box->currentIndex() < 0)
        return;
    const QSize size = box->currentData().toSize();
    if (size.isEmpty() || (m_pCapture && size == m_pCapture->FrameSize() && !m_bStreamFailed))
        return;
    m_chosenSize = size;
    RestartCapture();
    KeepChoice();
}

void CVideoDlg::MakeAutoCapture()
{
    const std::weak_ptr<platform::CWindowChannel> channel = m_channel;
    m_pAutoCapture = std::make_shared<capture::CAutoCapture>(
        &page::FindPage, [channel](const capture::AutoCaptureReport& report) {
            if (const auto open = channel.lock())
                open->Post([report](QWidget& window) {
                    static_cast<CVideoDlg&>(window).OnAutoCaptureReport(report);
                });
        });
}

void CVideoDlg::ConnectStreamEvents()
{
    // All of these come on other threads and reach the window only through its channel,
    // which drops them once the window is closing; the stills' reports wait for the window
    // in m_stillReports all the same.
    const std::weak_ptr<platform::CWindowChannel> channel = m_channel;
    m_pCapture->SetStillDone(
        [channel, reports = m_stillReports](quint64 request, const QString& path, bool written) {
            reports->Add({request, path, written});
            if (const auto open = channel.lock())
                open->Post([](QWidget& window) { static_cast<CVideoDlg&>(window).TakeStillReports(); });
        });
    m_pCapture->SetFrameObserver(
        [autoCapture = m_pAutoCapture](const QImage& frame) { autoCapture->Offer(frame); });
    // An error of a pipeline already replaced by another says nothing of the new one.
    m_pCapture->SetStreamError([channel, generation = ++m_nGeneration](const QString&) {
        if (const auto open = channel.lock())
            open->Post([generation](QWidget& window) {
                auto& dialog = static_cast<CVideoDlg&>(window);
                if (generation == dialog.m_nGeneration)
                    dialog.OnStreamError();
            });
    });
}

bool CVideoDlg::OnCommand(int id)
{
    return platform::DispatchCommand<CVideoDlg>(this, kCommands, id) || CDialog::OnCommand(id);
}

// Only a still written whole is announced, under the name it was written to. A still
// that failed has been told by the grabber; one that can't come, the camera being gone,
// is told here.
void CVideoDlg::OnTakePhoto()
{
    // A still taken by hand is the last still for auto-capture too. One it took itself it
    // has noted already, at the frame it was due: noting it again here, once the report
    // has reached the GUI thread, could come after the next page was laid down.
    if (m_pAutoCapture)
        m_pAutoCapture->NoteStillTaken();
    TakeStillsDue();
}

void CVideoDlg::TakeStillsDue()
{
    TakeStill();
    // An auto-capture still that fell due while this one was awaited comes right after.
    while (m_bAutoStillDue) {
        m_bAutoStillDue = false;
        TakeStill();
    }
}

void CVideoDlg::TakeStill()
{
    if (!m_pCapture)
        return;
    if (m_bStreamFailed) {
        TellNoCamera();
        return;
    }
    const QString path = StillPath(QDateTime::currentDateTime());
    // At the frame's own size: 640 × 480 without a choice, the chosen size with one.
    const quint64 request = m_pCapture->RequestStill(path);
    if (request == 0 || (!WaitForStill(request) && m_bStreamFailed))
        TellNoCamera();
}

bool CVideoDlg::WaitForStill(quint64 request)
{
    // The live picture keeps moving while the window waits, and the user's input waits
    // with it, so clicks on "拍照" are still handled one after another.
    QEventLoop wait;
    m_nWaitingFor = request;
    m_bWaitedReported = false;
    m_pWait = &wait;
    QTimer::singleShot(kStillWaitMilliseconds, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    m_nWaitingFor = 0;
    m_pWait.clear();
    return m_bWaitedReported;
}

void CVideoDlg::TakeStillReports()
{
    if (!m_stillReports)
        return;
    for (const capture::StillReport& report : m_stillReports->TakeAll()) {
        if (report.written)
            if (QWidget* mainWindow = platform::MainWindow())
                platform::SendPictureAdded(mainWindow, report.path);
        if (report.request == m_nWaitingFor && m_pWait) {
            m_bWaitedReported = true;
            m_pWait->quit();
        }
    }
}

void CVideoDlg::TellNoCamera()
{
    platform::MessageBox(this, kNoCameraText, kNoticeCaption);
}

void CVideoDlg::OnStreamError()
{
    // The camera is gone or failed: its picture stops (the preview goes black), and the
    // pipeline stays until the window closes, which stops it in the usual order.
    m_bStreamFailed = true;
    if (m_preview)
        m_preview->SetFrameSource(nullptr);
}

void CVideoDlg::OnAutoCapture()
{
    const auto* autoBox = control<QCheckBox>(res::IDC_AUTO_CAPTURE);
    if (!m_pAutoCapture || !autoBox)
        return;
    m_pAutoCapture->SetEnabled(autoBox->isChecked());
    if (!autoBox->isChecked() && m_preview)
        m_preview->SetPageOutline(std::nullopt);
}

void CVideoDlg::OnAutoCaptureReport(const capture::AutoCaptureReport& report)
{
    // A report already on its way when the box was unchecked changes nothing.
    if (!m_pAutoCapture || !m_pAutoCapture->Enabled() || !m_preview)
        return;
    m_preview->SetPageOutline(
        report.page ? std::optional(capture::PageOutline{*report.page, report.countdown}) : std::nullopt);
    if (!report.takeStill)
        return;
    // Taken as "拍照" takes one; while another still is awaited, right after it.
    if (m_pWait)
        m_bAutoStillDue = true;
    else
        TakeStillsDue();
}

void CVideoDlg::OnBlackWhite()
{
    if (m_pCapture)
        m_pCapture->SetBlackWhite(1);
}

void CVideoDlg::OnNormal()
{
    if (m_pCapture)
        m_pCapture->SetBlackWhite(0);
}

void CVideoDlg::OnClose()
{
    // The channel first: a streaming thread waiting for this window (a writer's error box)
    // is released, so stopping the pipeline, which waits for that thread, can't hang.
    if (m_channel)
        m_channel->Close();
    if (m_pWait)
        m_pWait->quit();
    m_pCapture.reset();
    // The streaming thread has stopped: a still it finished meanwhile is announced now.
    TakeStillReports();
    // No frame comes any more; what the worker still reports is dropped by the channel.
    if (m_pAutoCapture)
        m_pAutoCapture->Stop();
    m_bAutoStillDue = false;
}

void CVideoDlg::done(int result)
{
    // Esc, the close box, Alt+F4 and the self-posted close all end here.
    OnClose();
    CDialog::done(result);
}

bool CVideoDlg::OnEraseBkgnd(QPainter& painter)
{
    res::DrawBackground(painter, rect());
    return true;
}

void CVideoDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnEraseBkgnd(painter);
}
