#include "library/StripState.h"

#include "library/PictureFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// What tells this program's state file from any other JSON file under the same name.
const QString kKindKey = QStringLiteral("kind");
const QString kKind = QStringLiteral("digital-scanner strip");
const QString kVersionKey = QStringLiteral("version");
constexpr int kVersion = 1;
const QString kPicturesKey = QStringLiteral("pictures");
const QString kCurrentKey = QStringLiteral("current");
const QString kPutAsideKey = QStringLiteral("putAside");
// Far more than any strip's paths take; a larger file is not this program's.
constexpr qint64 kMostStateBytes = qint64(64) << 20;

void InsertDocument(QJsonObject& object, const SStripDocument& document)
{
    object.insert(kPicturesKey, QJsonArray::fromStringList(document.pictures));
    object.insert(kCurrentKey, qint64(document.current));
}

// A document's pictures and current one; nothing when they make no sense.
std::optional<SStripDocument> DecodeDocument(const QJsonObject& object)
{
    const QJsonValue pictures = object.value(kPicturesKey);
    const QJsonValue current = object.value(kCurrentKey);
    if (!pictures.isArray() || !current.isDouble())
        return std::nullopt;
    SStripDocument document;
    for (const QJsonValue& picture : pictures.toArray()) {
        if (!picture.isString() || picture.toString().isEmpty())
            return std::nullopt;
        document.pictures << picture.toString();
    }
    const qint64 index = current.toInteger(-2);
    if (index < -1 || index >= document.pictures.size())
        return std::nullopt;
    document.current = index;
    return document;
}

}  // namespace

QByteArray EncodeStripState(const SStripState& state)
{
    QJsonObject object;
    object.insert(kKindKey, kKind);
    object.insert(kVersionKey, kVersion);
    InsertDocument(object, {state.pictures, state.current});
    // Only while there is one: a file without it reads as before.
    if (!state.putAside.pictures.isEmpty()) {
        QJsonObject putAside;
        InsertDocument(putAside, state.putAside);
        object.insert(kPutAsideKey, putAside);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

SStripState DecodeStripState(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return {};
    const QJsonObject object = json.object();
    if (object.value(kKindKey).toString() != kKind || object.value(kVersionKey).toInt() != kVersion)
        return {};
    const std::optional<SStripDocument> document = DecodeDocument(object);
    if (!document)
        return {};
    SStripState state{document->pictures, document->current, {}};
    if (object.contains(kPutAsideKey)) {
        const std::optional<SStripDocument> putAside = DecodeDocument(object.value(kPutAsideKey).toObject());
        if (!putAside)
            return {};
        state.putAside = *putAside;
    }
    return state;
}

SStripDocument WithoutGoneFiles(const SStripDocument& document)
{
    SStripDocument shown;
    for (qsizetype i = 0; i < document.pictures.size(); ++i) {
        // A link whose file is gone is gone too; a file there that can't be read is still
        // listed, as an import of it would be.
        if (!QFileInfo::exists(document.pictures.at(i)))
            continue;
        if (i == document.current)
            shown.current = shown.pictures.size();
        shown.pictures << document.pictures.at(i);
    }
    return shown;
}

SStripState LoadStripState(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadPictureFile(path, kMostStateBytes);
    if (!bytes)
        return {};
    const SStripState kept = DecodeStripState(*bytes);
    const SStripDocument shown = WithoutGoneFiles({kept.pictures, kept.current});
    return {shown.pictures, shown.current, WithoutGoneFiles(kept.putAside)};
}

bool SaveStripState(const QString& path, const SStripState& state)
{
    return ReplaceOwnFile(path, EncodeStripState(state));
}
