#include "library/PreviewCache.h"

#include "library/PictureReader.h"

QImage CPreviewCache::Read(const QString& path, QSize size)
{
    // Stamped before the read: a file rewritten while it is read is read again next time.
    const CFileStamp stamp = CFileStamp::Of(path);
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
    m_stamp = CFileStamp();
    m_preview = QImage();
}
