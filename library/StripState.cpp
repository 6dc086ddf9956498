#include "library/StripState.h"

#include "library/PictureFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// What tells this program's state file from any other JSON file under the same name.
const QString kKindKey = QStringLiteral("kind");
const QString kKind = QStringLiteral("digital-scanner strip");
const QString kVersionKey = QStringLiteral("version");
constexpr int kVersion = 1;
const QString kPicturesKey = QStringLiteral("pictures");
const QString kCurrentKey = QStringLiteral("current");
// Far more than any strip's paths take; a larger file is not this program's.
constexpr qint64 kMostStateBytes = qint64(64) << 20;

}  // namespace

QByteArray EncodeStripState(const SStripState& state)
{
    QJsonObject object;
    object.insert(kKindKey, kKind);
    object.insert(kVersionKey, kVersion);
    object.insert(kPicturesKey, QJsonArray::fromStringList(state.pictures));
    object.insert(kCurrentKey, qint64(state.current));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

SStripState DecodeStripState(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    if (object.value(kKindKey).toString() != kKind || object.value(kVersionKey).toInt() != kVersion)
        return {};
    const QJsonValue pictures = object.value(kPicturesKey);
    const QJsonValue current = object.value(kCurrentKey);
    if (!pictures.isArray() || !current.isDouble())
        return {};
    SStripState state;
    for (const QJsonValue& picture : pictures.toArray()) {
        if (!picture.isString() || picture.toString().isEmpty())
            return {};
        state.pictures << picture.toString();
    }
    const qint64 index = current.toInteger(-2);
    if (index < -1 || index >= state.pictures.size())
        return {};
    state.current = index;
    return state;
}

SStripState LoadStripState(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadPictureFile(path, kMostStateBytes);
    if (!bytes)
        return {};
    const SStripState kept = DecodeStripState(*bytes);
    SStripState shown;
    for (qsizetype i = 0; i < kept.pictures.size(); ++i) {
        // A link whose file is gone is gone too; a file there that can't be read is still
        // listed, as an import of it would be.
        if (!QFileInfo::exists(kept.pictures.at(i)))
            continue;
        if (i == kept.current)
            shown.current = shown.pictures.size();
        shown.pictures << kept.pictures.at(i);
    }
    return shown;
}

bool SaveStripState(const QString& path, const SStripState& state)
{
    return ReplaceOwnFile(path, EncodeStripState(state));
}
