/*
 * Keeps pixmaps by index; writing can lengthen the list, reading never does.
 */
#include "ImageList.h"

namespace platform {

int CImageList::Set(int index, const QPixmap& image)
{
    if (index < 0)
        return -1;
    // With two images, index 4 resizes to 5; places 2 and 3 stay null.
    if (index >= m_images.size())
        m_images.resize(index + 1);
    m_images[index] = image;
    return index;
}

QPixmap CImageList::Image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images[index] : QPixmap();
}

}  // namespace platform
