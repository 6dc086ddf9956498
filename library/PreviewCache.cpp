#include "library/PreviewCache.h"

#include "library/PictureReader.h"

#include <QFile>

#include <sys/stat.h>

namespace {

constexpr qint64 kNsPerSecond = 1000000000;

qint64 Nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

}  // namespace

CPreviewCache::SFileStamp CPreviewCache::StampOf(const QString& path)
{
    SFileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedNs = Nanoseconds(info.st_mtim);
    stamp.changedNs = Nanoseconds(info.st_ctim);
    return stamp;
}

QImage CPreviewCache::Read(const QString& path, QSize size)
{
    // Stamped before the read: a file rewritten while it is read is read again next time.
    const SFileStamp stamp = StampOf(path);
    if (!m_preview.isNull() && path == m_path && size == m_size && stamp == m_stamp)
        return m_preview;
    Drop();
    QImage preview = CPictureReader(path).Read(size);
    if (!preview.isNull()) {
        m_path = path;
        m_size = size;
        m_stamp = stamp;
        m_preview = preview;
    }
    return preview;
}

void CPreviewCache::Drop()
{
    m_path.clear();
    m_size = QSize();
    m_stamp = SFileStamp();
    m_preview = QImage();
}
