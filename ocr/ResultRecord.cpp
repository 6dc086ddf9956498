/*
 * Keeps a JSON array of results, ordered from oldest to newest, and compares a file's present
 * stamp with the recorded one. Both public methods load the array afresh under one mutex, so no
 * entries are cached between calls. Remember must run after the file is in place, because it
 * records the stamp found at that moment.
 */
#include "ocr/ResultRecord.h"

#include "library/FileStamp.h"
#include "library/PictureFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace {

// A record larger than this is no record of ours and is started afresh.
constexpr qint64 kMaxRecordBytes = qint64(4) << 20;

const QString kResult = QStringLiteral("result");
const QString kPicture = QStringLiteral("picture");
const QString kStamp = QStringLiteral("stamp");

// One mutex serves all objects, so two of them on the same path can't lose each other's entries
// between load and rewrite.
std::mutex& RecordMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Oldest first.
QJsonArray Load(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadPictureFile(path, kMaxRecordBytes);
    // Bytes that don't parse as a JSON array also give an empty list, which the next Remember
    // writes over.
    return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
}

qsizetype Find(const QJsonArray& entries, const QString& result)
{
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).toObject().value(kResult).toString() == result)
            return i;
    }
    return -1;
}

}  // namespace

CResultRecord::CResultRecord(QString path) : m_path(std::move(path)) {}

bool CResultRecord::IsEarlierResult(const QString& result, const QString& picture) const
{
    const CFileStamp now = CFileStamp::OfEntry(result);
    if (!now.Exists())
        return false;
    std::lock_guard lock(RecordMutex());
    const QJsonArray entries = Load(m_path);
    const qsizetype found = Find(entries, result);
    if (found < 0)
        return false;
    const QJsonObject entry = entries.at(found).toObject();
    return entry.value(kPicture).toString() == picture &&
           CFileStamp::FromJson(entry.value(kStamp).toObject()) == now;
}

bool CResultRecord::Remember(const QString& result, const QString& picture) const
{
    const CFileStamp now = CFileStamp::OfEntry(result);
    std::lock_guard lock(RecordMutex());
    QJsonArray entries = Load(m_path);
    // Dropping the old entry before appending keeps a repeated result from filling the record and
    // moves it to the newest end.
    if (const qsizetype found = Find(entries, result); found >= 0)
        entries.removeAt(found);
    entries.append(QJsonObject{{kResult, result}, {kPicture, picture}, {kStamp, now.ToJson()}});
    while (entries.size() > kMaxRecordedResults)
        entries.removeFirst();
    return ReplaceOwnFile(m_path, QJsonDocument(entries).toJson(QJsonDocument::Compact));
}
