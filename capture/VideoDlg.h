#pragma once
// The video window "视频拍照": the camera's live picture, "拍照" for a still, "黑白" and
// "正常" for grey or colour, "自动" for a still taken by itself once a new page lies still.
// Each opening owns one capture pipeline, destroyed first whichever way the window closes,
// and one auto-capture worker, stopped right after it.

#include "platform/Dialog.h"

#include <QPointer>

#include <memory>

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
    void OnClose();
    bool OnEraseBkgnd(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;

private:
    static const platform::CommandEntry<CVideoDlg> kCommands[];

    void DoDataExchange();
    void ConnectStreamEvents();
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

    // The still the window is waiting for, while it waits, and whether its report came.
    quint64 m_nWaitingFor = 0;
    bool m_bWaitedReported = false;
    QPointer<QEventLoop> m_pWait;
};
