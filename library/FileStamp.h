#pragma once
// A file as it was at one moment: which file it was and when it last changed. A file whose
// stamp is still the one taken earlier has not been touched since; one rewritten in place,
// replaced by another file (a rename over it), deleted, or given back its old time after
// an edit has another stamp, since its change time moves whatever else is restored.

#include <QJsonObject>
#include <QString>

class CFileStamp {
public:
    CFileStamp() = default;
    // The file at `path`, a link followed to its target.
    static CFileStamp Of(const QString& path);
    // The entry at `path` itself: a link is stamped as the link, never its target.
    static CFileStamp OfEntry(const QString& path);

    bool Exists() const { return m_exists; }

    // For a record kept on disk: every field, as numbers in text (nanoseconds don't fit a
    // JSON number's exact range). Stored records rely on these names and forms.
    QJsonObject ToJson() const;
    static CFileStamp FromJson(const QJsonObject& json);

    bool operator==(const CFileStamp& other) const = default;

private:
    static CFileStamp Take(const QString& path, bool followLinks);

    bool m_exists = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modifiedNs = 0;
    qint64 m_changedNs = 0;
};
