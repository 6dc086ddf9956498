#pragma once
// The result file as it was at one moment. The program writes its result beside the
// picture, where an earlier run's result of the same picture may already lie: a file that
// is still the same after a run was not written by that run, and is not its result.

#include <QDateTime>
#include <QString>

class CResultFileStamp {
public:
    CResultFileStamp() = default;
    static CResultFileStamp Of(const QString& path);

    bool operator==(const CResultFileStamp& other) const = default;

private:
    bool m_exists = false;
    qint64 m_size = -1;
    QDateTime m_modified;
    QDateTime m_changed;
};
