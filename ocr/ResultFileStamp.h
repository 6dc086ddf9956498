#pragma once
// A result file as it was at one moment: which file it was and when it last changed. A
// file whose stamp is still the one taken when it was written has not been touched since;
// one rewritten in place, replaced by another file, or given back its old time after an
// edit has another stamp, since its change time moves whatever else is restored.

#include <QJsonObject>
#include <QString>

class CResultFileStamp {
public:
    CResultFileStamp() = default;
    // The entry at `path` itself: a link is stamped as the link, never its target.
    static CResultFileStamp Of(const QString& path);

    bool Exists() const { return m_exists; }

    // For the record of results written: every field, as numbers in text (nanoseconds
    // don't fit a JSON number's exact range).
    QJsonObject ToJson() const;
    static CResultFileStamp FromJson(const QJsonObject& json);

    bool operator==(const CResultFileStamp& other) const = default;

private:
    bool m_exists = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modifiedNs = 0;
    qint64 m_changedNs = 0;
};
