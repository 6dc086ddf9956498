#pragma once
// A numbered store of equally sized images, as a list view shows them: item i names the
// image it shows by its index.

#include <QList>
#include <QPixmap>
#include <QSize>

namespace platform {

class CImageList {
public:
    explicit CImageList(QSize imageSize) : m_imageSize(imageSize) {}

    QSize ImageSize() const { return m_imageSize; }
    int Count() const { return static_cast<int>(m_images.size()); }

    // Puts `image` at `index`, growing the list with empty places as needed, so an image
    // that could not be made never shifts the ones after it. Returns the index.
    int Set(int index, const QPixmap& image);

    // The image at `index`; a null pixmap for an empty place or an index out of range.
    QPixmap Image(int index) const;

private:
    QSize m_imageSize;
    QList<QPixmap> m_images;
};

}  // namespace platform
