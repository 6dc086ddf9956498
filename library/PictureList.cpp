#include "library/PictureList.h"

void CPictureList::Append(const QString& path)
{
    m_paths.append(path);
}

qsizetype CPictureList::Count() const
{
    return m_paths.size();
}

const QString& CPictureList::At(qsizetype index) const
{
    return m_paths.at(index);
}
