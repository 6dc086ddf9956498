/*
 * Takes a file's identity, size and times from one stat call and turns them into JSON and back. Of
 * and OfEntry differ only in whether Take follows a link. ToJson and FromJson must agree on keys
 * and text forms, so that a stored stamp still compares equal to a fresh one of an untouched file.
 */
#include "library/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace {

constexpr qint64 kNsPerSecond = 1'000'000'000;

qint64 Nanoseconds(const timespec& time)
{
    // The cast comes before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return qint64(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

const QString kExists = QStringLiteral("exists");
const QString kDevice = QStringLiteral("device");
const QString kInode = QStringLiteral("inode");
const QString kSize = QStringLiteral("size");
const QString kModified = QStringLiteral("modifiedNs");
const QString kChanged = QStringLiteral("changedNs");

qint64 NumberOf(const QJsonObject& json, const QString& key)
{
    return json.value(key).toString().toLongLong();
}

quint64 UnsignedOf(const QJsonObject& json, const QString& key)
{
    // Not read through NumberOf: toLongLong gives 0 for a value above the signed maximum.
    return json.value(key).toString().toULongLong();
}

}  // namespace

CFileStamp CFileStamp::Of(const QString& path)
{
    return Take(path, true);
}

CFileStamp CFileStamp::OfEntry(const QString& path)
{
    return Take(path, false);
}

CFileStamp CFileStamp::Take(const QString& path, bool followLinks)
{
    CFileStamp stamp;
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // Any failure, not just a missing file, gives the default stamp, so two failed looks compare
    // equal.
    if ((followLinks ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
        return stamp;
    stamp.m_exists = true;
    stamp.m_device = status.st_dev;
    stamp.m_inode = status.st_ino;
    stamp.m_size = status.st_size;
    stamp.m_modifiedNs = Nanoseconds(status.st_mtim);
    // Also changes when a file is rewritten with the same size and given back its time.
    stamp.m_changedNs = Nanoseconds(status.st_ctim);
    return stamp;
}

QJsonObject CFileStamp::ToJson() const
{
    return {{kExists, m_exists},
            {kDevice, QString::number(m_device)},
            {kInode, QString::number(m_inode)},
            {kSize, QString::number(m_size)},
            {kModified, QString::number(m_modifiedNs)},
            {kChanged, QString::number(m_changedNs)}};
}

CFileStamp CFileStamp::FromJson(const QJsonObject& json)
{
    CFileStamp stamp;
    stamp.m_exists = json.value(kExists).toBool();
    stamp.m_device = UnsignedOf(json, kDevice);
    stamp.m_inode = UnsignedOf(json, kInode);
    // Read as signed, since a stamp without a file stores its size as -1.
    stamp.m_size = NumberOf(json, kSize);
    stamp.m_modifiedNs = NumberOf(json, kModified);
    stamp.m_changedNs = NumberOf(json, kChanged);
    return stamp;
}
