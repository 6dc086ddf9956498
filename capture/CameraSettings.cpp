/*
 * Turns the remembered camera choices into a JSON object and back. Loading starts from empty
 * settings and fills them only once the file's format name and version both match, so every early
 * return hands back plain defaults. Each stored size is one flat object holding path, name, width
 * and height, which the camera and size readers each take their part from. Sizes go through the
 * same replace-or-append step whether they come from the file or the window, so a camera has at
 * most one entry.
 */
#include "capture/CameraSettings.h"

#include "library/CapturePaths.h"
#include "library/PictureFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace capture {
namespace {

const QString kFileName = QStringLiteral("camera-settings.json");
// What makes the file this program's: another program's JSON is not taken for it.
const QString kFormatKey = QStringLiteral("format");
const QString kFormat = QStringLiteral("digital-scanner camera settings");
const QString kVersionKey = QStringLiteral("version");
constexpr int kVersion = 1;
const QString kCameraKey = QStringLiteral("camera");
const QString kSizesKey = QStringLiteral("sizes");
const QString kPathKey = QStringLiteral("path");
const QString kNameKey = QStringLiteral("name");
const QString kWidthKey = QStringLiteral("width");
const QString kHeightKey = QStringLiteral("height");

// A settings file is a few hundred bytes; anything much larger is not one, and reading it
// must not hold up the window.
constexpr qint64 kLargestFile = 64 * 1024;
// Sides up to 65536 are accepted, so a corrupt number can't pass on as a huge frame size.
constexpr int kLargestSide = 1 << 16;
constexpr int kMostCameras = 64;

// Both strings must be present, though either may be empty: a camera whose properties give no path
// is still told apart by its name.
std::optional<CameraId> ReadCamera(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    if (!object.value(kPathKey).isString() || !object.value(kNameKey).isString())
        return std::nullopt;
    return CameraId{object.value(kPathKey).toString(), object.value(kNameKey).toString()};
}

QJsonObject CameraObject(const CameraId& camera)
{
    return {{kPathKey, camera.path}, {kNameKey, camera.name}};
}

// toInt gives 0 for a missing, non-numeric or fractional value, so all of these end in the same
// refusal as a zero or negative side: an invalid QSize, which isEmpty() reports as empty.
QSize ReadSize(const QJsonObject& object)
{
    const int width = object.value(kWidthKey).toInt(0);
    const int height = object.value(kHeightKey).toInt(0);
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return {};
    return QSize(width, height);
}

}  // namespace

QString CCameraSettings::DefaultFilePath()
{
    // No separator is added here, so ScannerFolder() has to end in one.
    return ScannerFolder() + kFileName;
}

CCameraSettings CCameraSettings::Load(const QString& file)
{
    CCameraSettings settings;
    // Read as the program's other state files are: a FIFO or a device at the name would
    // block an ordinary open, and with it the window, for good.
    const std::optional<QByteArray> bytes = ReadPictureFile(file, kLargestFile);
    if (!bytes)
        return settings;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonObject root = document.object();
    // A failed parse leaves a null document and an empty root, which this test also turns away.
    if (!document.isObject() || root.value(kFormatKey).toString() != kFormat ||
        root.value(kVersionKey).toInt(0) != kVersion)
        return settings;
    settings.m_lastCamera = ReadCamera(root.value(kCameraKey));
    for (const QJsonValue& entry : root.value(kSizesKey).toArray()) {
        const std::optional<CameraId> camera = ReadCamera(entry);
        const QSize size = entry.isObject() ? ReadSize(entry.toObject()) : QSize();
        // An entry that can't be read is skipped alone and the rest still load. Of two entries for
        // one camera the later wins, as SetSize overwrites.
        if (camera && !size.isEmpty() && settings.m_sizes.size() < kMostCameras)
            settings.SetSize(*camera, size);
    }
    return settings;
}

bool CCameraSettings::Save(const QString& file) const
{
    QJsonObject root{{kFormatKey, kFormat}, {kVersionKey, kVersion}};
    // Without a camera the key is left out, and Load reads the missing value back as none.
    if (m_lastCamera)
        root.insert(kCameraKey, CameraObject(*m_lastCamera));
    QJsonArray sizes;
    for (const KeptSize& kept : m_sizes) {
        QJsonObject entry = CameraObject(kept.camera);
        entry.insert(kWidthKey, kept.size.width());
        entry.insert(kHeightKey, kept.size.height());
        sizes.append(entry);
    }
    root.insert(kSizesKey, sizes);
    return ReplaceOwnFile(file, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

QSize CCameraSettings::SizeOf(const CameraId& camera) const
{
    for (const KeptSize& kept : m_sizes)
        if (kept.camera == camera)
            return kept.size;
    return {};
}

void CCameraSettings::SetSize(const CameraId& camera, QSize size)
{
    // Path and name must both match, so the same camera at another device path gets an entry of
    // its own.
    for (KeptSize& kept : m_sizes)
        if (kept.camera == camera) {
            kept.size = size;
            return;
        }
    m_sizes.append({camera, size});
}

}  // namespace capture
