/*
 * Remembers which result file came from which picture, as a JSON array of entries ordered from
 * oldest to newest. Remember appends an entry with the result's stamp, and IsEarlierResult later
 * compares that stamp with the file as it is then. The language lookups go by the picture instead
 * and depend on the same order. Each use reads the array from disk under one mutex.
 */
#include "ocr/ResultRecord.h"

#include "library/FileStamp.h"
#include "library/PictureFile.h"
#include "ocr/OcrRun.h"

#include <QHash>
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
const QString kLanguage = QStringLiteral("language");

// The record's own names of the languages, fixed: the record outlives any change of what
// the recognition program is told for each.
struct CRecordedLanguage {
    int language;
    const char* name;
};
constexpr CRecordedLanguage kRecordedLanguages[] = {
    {kSimplifiedChinese, "chi_sim"},
    {kTraditionalChinese, "chi_tra"},
    {kEnglish, "eng"},
};

QString RecordedName(int language)
{
    for (const CRecordedLanguage& known : kRecordedLanguages) {
        if (known.language == language)
            return QString::fromLatin1(known.name);
    }
    return {};
}

std::optional<int> RecordedLanguage(const QString& name)
{
    for (const CRecordedLanguage& known : kRecordedLanguages) {
        if (name == QLatin1String(known.name))
            return known.language;
    }
    return std::nullopt;
}

// One mutex serves every CResultRecord, whatever its path, so two objects on the same file can't
// lose each other's entries between reading and rewriting.
std::mutex& RecordMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Oldest first.
QJsonArray Load(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadPictureFile(path, kMaxRecordBytes);
    // Text that holds no JSON array reads as empty, just as a missing file does, so the next
    // Remember writes a record with a single entry.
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

bool CResultRecord::Remember(const QString& result, const QString& picture, int language) const
{
    // The stamp is taken here, so the result must already be in place under its final name.
    const CFileStamp now = CFileStamp::OfEntry(result);
    std::lock_guard lock(RecordMutex());
    QJsonArray entries = Load(m_path);
    // Dropping the old entry keeps one per result, and appending the new one moves it to the end,
    // furthest from being trimmed.
    if (const qsizetype found = Find(entries, result); found >= 0)
        entries.removeAt(found);
    QJsonObject entry{{kResult, result}, {kPicture, picture}, {kStamp, now.ToJson()}};
    if (const QString name = RecordedName(language); !name.isEmpty())
        entry.insert(kLanguage, name);
    entries.append(entry);
    while (entries.size() > kMaxRecordedResults)
        entries.removeFirst();
    return ReplaceOwnFile(m_path, QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

std::optional<int> CResultRecord::LanguageOf(const QString& picture) const
{
    return LanguagesOf(QStringList{picture}).first();
}

QList<std::optional<int>> CResultRecord::LanguagesOf(const QStringList& pictures) const
{
    QJsonArray entries;
    {
        // Only the reading needs the lock; the search below works on its own copy.
        std::lock_guard lock(RecordMutex());
        entries = Load(m_path);
    }
    // The latest result of a picture tells (the record is oldest first). photo.jpg and
    // photo.bmp share a result's name, so a later result of the other has replaced it.
    QHash<QString, std::optional<int>> latest;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        // A later entry overwrites an earlier one even when it has no known language, so the
        // answer is then nothing rather than an older language.
        latest.insert(entry.value(kPicture).toString(), RecordedLanguage(entry.value(kLanguage).toString()));
    }
    QList<std::optional<int>> languages;
    // One answer per picture, in the order asked and empty for an unknown one; LanguageOf relies
    // on this when it takes the first.
    for (const QString& picture : pictures)
        languages << latest.value(picture);
    return languages;
}
