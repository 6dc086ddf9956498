#pragma once
// The video window "视频拍照": the camera's live picture, "拍照" for a still, "黑白" and
// "正常" for grey or colour, "自动" for a still taken by itself once a new page lies still,
// and the choice of the camera and its frame size, kept for the next start. Each opening
// owns one capture pipeline at a time (rebuilt for another camera or size), destroyed
// first whichever way the window closes, and one auto-capture worker, stopped right after.

#include "capture/CameraList.h"
#include "capture/CameraSettings.h"
#include "platform/Dialog.h"

#include <QPointer>

#include <memory>
#include <optional>

class CCaptureGraph;
class QEventLoop;

namespace platform {
class CWindowChannel;
}

namespace capture {
class CAutoCapture;
struct AutoCaptureReport;
class CVideoPreview;
class CStillReports;
}  // namespace capture

class CVideoDlg : public platform::CDialog {
    Q_OBJECT
public:
    // The longest "拍照" waits for its still before it lets the user go on; a still that
    // comes later is announced when it comes.
    static constexpr int kStillWaitMilliseconds = 300;

    explicit CVideoDlg(QWidget* parent = nullptr);
    ~CVideoDlg() override;

    CCaptureGraph* Capture() const { return m_pCapture.get(); }
    // The cameras listed in the window, and the one in use (its place in the list).
    const QList<capture::CameraInfo>& Cameras() const { return m_cameras; }
    int CameraIndex() const { return m_nCamera; }

    // A frame size as the size box writes it: "3264×2448".
    static QString SizeText(QSize size);
    capture::CVideoPreview* Preview() const { return m_preview; }
    capture::CAutoCapture* AutoCapture() const { return m_pAutoCapture.get(); }
    // The pipeline reported an error (a camera that failed or was unplugged).
    bool StreamFailed() const { return m_bStreamFailed; }

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

    void OnTakePhoto();
    void OnBlackWhite();
    void OnNormal();
    void OnAutoCapture();
    void OnChooseCamera();
    void OnChooseSize();
    void OnClose();
    bool OnEraseBkgnd(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;

private:
    static const platform::CommandEntry<CVideoDlg> kCommands[];

    void DoDataExchange();
    void ConnectStreamEvents();
    void MakeAutoCapture();
    // The camera the last run chose when it is still there, else the first.
    void ChooseStartCamera();
    void FillCameraBox();
    void FillSizeBox();
    // Builds, connects and runs a pipeline for the chosen camera and size; Build's result.
    int StartCapture();
    // Another camera or size: the pipeline built again at once, grey mode and "自动" kept.
    void RestartCapture();
    void KeepChoice();
    std::optional<capture::CameraId> ChosenCameraId() const;
    void TakeStillReports();
    void OnStreamError();
    // Waits for the still's report; false when none came within the wait.
    bool WaitForStill(quint64 request);
    void TellNoCamera();
    void OnAutoCaptureReport(const capture::AutoCaptureReport& report);
    void TakeStillsDue();
    void TakeStill();

    capture::CVideoPreview* m_preview = nullptr;
    std::unique_ptr<CCaptureGraph> m_pCapture;
    std::shared_ptr<capture::CAutoCapture> m_pAutoCapture;  // the renderer's frames go to it too
    bool m_bAutoStillDue = false;                           // due while another still was being waited for
    std::shared_ptr<platform::CWindowChannel> m_channel;
    // Filled by the streaming thread, taken on the GUI thread; outlives the channel, so
    // that a still finished while the window closes is still announced.
    std::shared_ptr<capture::CStillReports> m_stillReports;
    bool m_bStreamFailed = false;

    capture::CCameraSettings m_settings;
    QList<capture::CameraInfo> m_cameras;
    int m_nCamera = 0;
    QSize m_chosenSize;         // empty: the default format
    quint64 m_nGeneration = 0;  // of the pipeline in use, counting every one built

    // The still the window is waiting for, while it waits, and whether its report came.
    quint64 m_nWaitingFor = 0;
    bool m_bWaitedReported = false;
    QPointer<QEventLoop> m_pWait;
};
