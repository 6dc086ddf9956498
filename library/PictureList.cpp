#include "library/PictureList.h"

void CPictureList::Append(const QString& path)
{
    m_paths.append(path);
}

void CPictureList::Insert(qsizetype index, const QString& path)
{
    m_paths.insert(index, path);
}

qsizetype CPictureList::Count() const
{
    return m_paths.size();
}

const QString& CPictureList::At(qsizetype index) const
{
    return m_paths.at(index);
}
