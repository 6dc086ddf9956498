#pragma once
// The pipeline behind the video window: camera → conversion to BGR at the camera's size
// (a JPEG camera's frames decoded reduced for the live view) → black-and-white transform →
// frame grabber → renderer into the preview control. Built,
// run and torn down on the GUI thread; the frames flow on the pipeline's streaming thread.
// The pipeline's own types stay inside the implementation.

#include "capture/GrabberCallback.h"
#include "capture/Results.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CCaptureGraph {
public:
    // Results of Build besides E_FAIL.
    static constexpr int kNoCamera = 0;
    static constexpr int kBuiltWithoutAudio = 1;
    static constexpr int kBuiltWithAudio = 2;

    // Any thread but the GUI's, once per error the pipeline reports (a camera that fails
    // or is unplugged): the error's text.
    using StreamError = std::function<void(const QString& text)>;

    CCaptureGraph(int width, int height, int frameRate);
    ~CCaptureGraph();  // TearDown
    CCaptureGraph(const CCaptureGraph&) = delete;
    CCaptureGraph& operator=(const CCaptureGraph&) = delete;

    // Streaming thread, for every frame the renderer gets, before the preview sees it:
    // packed BGR, top row first, over the pipeline's own buffer (no copy), at the camera's
    // size or, for a JPEG camera, the live view's reduced size.
    using FrameObserver = std::function<void(const QImage& frame)>;

    // Set before Build: the frame size to ask of the camera (capture/CameraFormat.h); empty,
    // the default, asks for 640 × 480 at 15/1.
    void SetChosenSize(QSize size) { m_chosenSize = size; }

    // Set before Run. All three are called on the streaming thread; the observer must be
    // set before Connect.
    void SetStillDone(CGrabberCallback::StillDone done);
    void SetStreamError(StreamError error);
    void SetFrameObserver(FrameObserver observer);

    // `owner` is the preview control (a capture::CVideoPreview) that shows the frames.
    // 0 when no camera could be added, 1 when built without an audio capture device, 2
    // with one, E_FAIL when another step failed; the members made so far stay for TearDown.
    int Build(QWidget* owner, int videoDevice, int audioDevice);
    // Links the video path and shows it in the owner. S_OK or E_FAIL.
    capture::HRESULT Connect();
    // Starts the pipeline. E_FAIL without a run control.
    capture::HRESULT Run();

    // Asks the frame grabber for one still of the next frame; 0 when there is no grabber
    // (the request is ignored), else the request's number as the still-done call gives it.
    quint64 RequestStill(const QString& path, int width, int height);
    // The same at the frame's own size (a JPEG camera's frame decoded whole).
    quint64 RequestStill(const QString& path) { return RequestStill(path, 0, 0); }
    void SetBlackWhite(int value);

    // Stops the pipeline, detaches the preview, lets go of everything, the frame grabber
    // last. Safe to call again.
    void TearDown();

    // What was found, for the window and for tests.
    QString VideoDeviceName() const { return m_strVideoDevice; }
    // The frame size asked of the camera (empty when it keeps its own formats), and
    // whether it sends JPEG.
    QSize FrameSize() const { return m_frameSize; }
    bool SendsJpeg() const { return m_bJpeg; }
    bool HasAudioSource() const;
    bool HasMp3Encoder() const;
    bool HasGrabber() const { return m_pCallback != nullptr; }
    QWidget* Owner() const { return m_hOwner.data(); }

private:
    struct Pipeline;

    capture::HRESULT FindVideoDevice(int number);
    capture::HRESULT FindAudioDevice(int number);
    capture::HRESULT FindMp3Encoder();
    void CreateGrabber();
    void PlaceVideoWindow();

    int m_nWidth;
    int m_nHeight;
    int m_nFrameRate;
    QPointer<QWidget> m_hOwner;    // recorded at the end of a successful build
    QPointer<QWidget> m_pDisplay;  // the control the frames go to, from the start of Build
    QString m_strVideoDevice;
    QSize m_chosenSize;
    QSize m_frameSize;
    bool m_bJpeg = false;
    std::unique_ptr<Pipeline> m_p;
    std::unique_ptr<CGrabberCallback> m_pCallback;
    CGrabberCallback::StillDone m_stillDone;
    FrameObserver m_frameObserver;
};
