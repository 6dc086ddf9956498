#pragma once
// What the camera tests share: GStreamer set up with the fake cameras and no others, the
// choice of cameras, and waiting on the GUI thread for something the streaming thread does.

#include "FakeCameraEnvironment.h"
#include "FakeCameraPicture.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <gst/gst.h>

#include <jpeglib.h>
#include <cstdio>

#include <csetjmp>
#include <vector>

#include <cstdlib>
#include <functional>

namespace cameratests {

// The machine's own device providers, ranked out so that the first camera is always the
// test's own and no real device is ever opened.
inline constexpr char kNoRealDevices[] =
    "v4l2deviceprovider:NONE,pulsedeviceprovider:NONE,alsadeviceprovider:NONE,pipewiredeviceprovider:NONE";

// GStreamer with the fake cameras' plugin loaded into this process and no other cameras.
inline void InitFakeCameras()
{
    qputenv("GST_PLUGIN_FEATURE_RANK", kNoRealDevices);
    const std::string error = fakecam::LoadFakeCameraPlugin();
    QVERIFY2(error.empty(), error.c_str());
}

// Comma-separated kinds in enumeration order: halves, page, noprops, unplug, qvga; "none".
inline void UseCameras(const char* kinds)
{
    qputenv("SCANNER_FAKE_CAMERAS", kinds);
}

// Runs the GUI thread's events until `done` holds or `milliseconds` have passed.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

// libjpeg's decoder (libjpeg-turbo's, as djpeg uses it) takes the file whole, without an
// error or a single warning. In this process: a forked reader is what ThreadSanitizer
// can't follow.
inline bool JpegReadsCleanly(const QString& path, QString* why)
{
    struct Errors {
        jpeg_error_mgr library;
        std::jmp_buf back;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("can't open %1").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    jpeg_decompress_struct decoder{};
    Errors errors{};
    decoder.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = [](j_common_ptr info) {
        std::longjmp(reinterpret_cast<Errors*>(info->err)->back, 1);
    };
    errors.library.output_message = [](j_common_ptr) {};
    if (setjmp(errors.back) != 0) {
        char message[JMSG_LENGTH_MAX];
        errors.library.format_message(reinterpret_cast<j_common_ptr>(&decoder), message);
        jpeg_destroy_decompress(&decoder);
        *why = QString::fromLocal8Bit(message);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 (unsigned long)bytes.size());
    jpeg_read_header(&decoder, TRUE);
    jpeg_start_decompress(&decoder);
    std::vector<unsigned char> row(std::size_t(decoder.output_width) *
                                   std::size_t(decoder.output_components));
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&decoder, rows, 1);
    }
    jpeg_finish_decompress(&decoder);
    const long warnings = errors.library.num_warnings;
    jpeg_destroy_decompress(&decoder);
    *why = QStringLiteral("%1 warnings").arg(warnings);
    return warnings == 0;
}

// The fake cameras play by their own frames, not by the clock: on a loaded machine (a
// sanitizer build among a busy suite) they give fewer frames a second, and a page lies
// longer. So waits for what a camera shows count its frames.
inline constexpr int kCameraFramesPerSecond = 15;  // what the video window asks a camera for
constexpr quint64 CameraFramesOf(double seconds)
{
    return quint64(seconds * kCameraFramesPerSecond);
}
// Only a camera that stopped giving frames altogether runs into this.
inline constexpr int kCameraStalledMs = 150000;

// Runs the GUI thread's events until `done` holds, or until the camera has given `frames`
// frames since it started (`given` counts them); answers whether `done` came first.
inline bool WaitForFrames(const std::function<bool()>& done, const std::function<quint64()>& given,
                          quint64 frames)
{
    WaitFor([&] { return done() || given() >= frames; }, kCameraStalledMs);
    return done();
}

// Runs the GUI thread's events until the camera has given `frames` frames since it started.
inline bool WaitForFrames(const std::function<quint64()>& given, quint64 frames)
{
    return WaitFor([&] { return given() >= frames; }, kCameraStalledMs);
}

inline bool Near(QRgb pixel, fakecam::Rgb colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.r) <= tolerance && std::abs(qGreen(pixel) - colour.g) <= tolerance &&
           std::abs(qBlue(pixel) - colour.b) <= tolerance;
}

inline QString Describe(QRgb pixel)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// Checks each quadrant's centre of an upright picture of the halves camera; with `grey`,
// each against (green + red) / 2 of the camera's colour there.
inline bool ShowsHalves(const QImage& picture, bool grey, int tolerance, QString* why)
{
    if (picture.isNull()) {
        *why = QStringLiteral("no picture");
        return false;
    }
    const int w = picture.width();
    const int h = picture.height();
    const struct {
        int x, y;
        fakecam::Rgb colour;
    } probes[] = {{w / 4, h / 4, fakecam::kTopLeft},
                  {3 * w / 4, h / 4, fakecam::kTopRight},
                  {w / 4, 3 * h / 4, fakecam::kBottomLeft},
                  {3 * w / 4, 3 * h / 4, fakecam::kBottomRight}};
    for (const auto& probe : probes) {
        fakecam::Rgb expected = probe.colour;
        if (grey) {
            const auto v = std::uint8_t((expected.g + expected.r) / 2);
            expected = {v, v, v};
        }
        const QRgb pixel = picture.pixel(probe.x, probe.y);
        if (!Near(pixel, expected, tolerance)) {
            *why = QStringLiteral("at %1,%2: %3, expected (%4,%5,%6)")
                       .arg(probe.x)
                       .arg(probe.y)
                       .arg(Describe(pixel))
                       .arg(expected.r)
                       .arg(expected.g)
                       .arg(expected.b);
            return false;
        }
    }
    return true;
}

}  // namespace cameratests
