#include "ocr/ResultFileStamp.h"

#include <QFileInfo>

CResultFileStamp CResultFileStamp::Of(const QString& path)
{
    CResultFileStamp stamp;
    const QFileInfo file(path);
    if (!file.exists())
        return stamp;
    stamp.m_exists = true;
    stamp.m_size = file.size();
    stamp.m_modified = file.lastModified();
    // Also changes when a file is replaced by another one with the same time and size.
    stamp.m_changed = file.metadataChangeTime();
    return stamp;
}
