#pragma once
// The video window's one remembered choice: the camera last chosen (by its device path and
// name) and the frame size last chosen for each camera, kept in a small JSON file in the
// program's folder. A file that is missing, unreadable, corrupt or not this program's
// gives the defaults; it is written whole by a temporary file renamed onto its name,
// never through a link. Free of widgets and of GStreamer.

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace capture {

struct CameraId {
    QString path;
    QString name;
    bool operator==(const CameraId&) const = default;
};

class CCameraSettings {
public:
    // ~/Kelvora数码扫描仪/camera-settings.json
    static QString DefaultFilePath();

    // Never fails: anything it can't take gives the defaults (no camera, no sizes).
    static CCameraSettings Load(const QString& file = DefaultFilePath());
    // False when the file could not be written; the settings in memory stay as they are.
    bool Save(const QString& file = DefaultFilePath()) const;

    const std::optional<CameraId>& LastCamera() const { return m_lastCamera; }
    void SetLastCamera(const CameraId& camera) { m_lastCamera = camera; }

    // The size last chosen for `camera`; empty when none was.
    QSize SizeOf(const CameraId& camera) const;
    void SetSize(const CameraId& camera, QSize size);

private:
    struct KeptSize {
        CameraId camera;
        QSize size;
    };
    std::optional<CameraId> m_lastCamera;
    QList<KeptSize> m_sizes;
};

}  // namespace capture
