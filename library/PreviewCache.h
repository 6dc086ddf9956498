#pragma once
// The current picture's preview, decoded once at the size it is painted and kept until the
// picture changes. A detailed photo costs as much to decode at an eighth as a third of its
// whole decode (every Huffman code is read either way), and the window shows its preview
// again at every repaint; reading the file anew each time would make every uncovering of
// the window wait for it.
//
// The kept preview stands for the file only while the file is the one it was decoded from:
// the same path, the same size in device pixels asked for, and the file's identity, size,
// modification and change times as they were. A file rewritten by another program, or
// replaced by a rename, is therefore read again at the next paint.

#include "library/FileStamp.h"

#include <QImage>
#include <QSize>
#include <QString>

class CPreviewCache {
public:
    // The picture at `path` decoded for `size` (as CPictureReader::Read does): the kept
    // one while it still stands for the file, else read anew and kept. Null, and nothing
    // kept, when the file holds no picture.
    QImage Read(const QString& path, QSize size);

    // Forgets the kept preview: the next Read decodes the file (a new current picture, a
    // turn of its file).
    void Drop();

private:
    QString m_path;
    QSize m_size;
    CFileStamp m_stamp;
    QImage m_preview;
};
