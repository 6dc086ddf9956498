#pragma once
// The record of the result files this program has put beside pictures: for each, the
// picture it was read from and the file's stamp once it was in place. A file at a
// result's name that the record names for the same picture, still with that stamp, is an
// earlier result of ours and may be replaced without a question; anything else there is
// the user's and is only replaced when the user agrees.
//
// The record is a small JSON file, read and rewritten whole at every use (through a
// temporary file renamed onto its name), so it never outlives a failed write half-written;
// a link at its name is replaced, never written through. It keeps the latest kMaxRecordedResults results; a result dropped from it is merely asked
// about again. Any thread; uses are serialised within the process.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr int kMaxRecordedResults = 1000;
// The record's name in the program's own folder.
inline constexpr char kResultRecordName[] = "recognition-results.json";

class CResultRecord {
public:
    // `path`: the record's file (its folder must exist for anything to be remembered).
    explicit CResultRecord(QString path);

    // The file at `result` is the result this program last put there for `picture`, and
    // nobody has changed or replaced it since.
    bool IsEarlierResult(const QString& result, const QString& picture) const;

    // Notes the file now at `result` as read from `picture` in `language` (the language
    // dialog's choice, OcrLanguage). False when the record could not be written (the result
    // is then only asked about next time).
    bool Remember(const QString& result, const QString& picture, int language) const;

    // The language `picture` was last recognised in, as the record knows it; nothing when it
    // names no result of that picture, or one noted before languages were kept.
    std::optional<int> LanguageOf(const QString& picture) const;
    // The same for each of `pictures`, from one reading of the record.
    QList<std::optional<int>> LanguagesOf(const QStringList& pictures) const;

private:
    QString m_path;
};
