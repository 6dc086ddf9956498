/*
 * Keeps the strip's ordered paths in one string list and does the index arithmetic for moving
 * several entries at once. Move takes its landing index from MovedTo, which depends only on the
 * rows and the place, so the strip's items can follow the same result.
 */
#include "library/PictureList.h"

#include <algorithm>

void CPictureList::Append(const QString& path)
{
    m_paths.append(path);
}

void CPictureList::Insert(qsizetype index, const QString& path)
{
    m_paths.insert(std::clamp<qsizetype>(index, 0, m_paths.size()), path);
}

void CPictureList::RemoveAt(qsizetype index)
{
    m_paths.removeAt(index);
}

void CPictureList::Clear()
{
    m_paths.clear();
}

qsizetype CPictureList::Count() const
{
    return m_paths.size();
}

const QString& CPictureList::At(qsizetype index) const
{
    return m_paths.at(index);
}

QList<qsizetype> CPictureList::IndexesOf(const QString& path) const
{
    QList<qsizetype> indexes;
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        if (m_paths.at(i) == path)
            indexes << i;
    }
    return indexes;
}

qsizetype MovedTo(const QList<qsizetype>& rows, qsizetype before)
{
    // Every moved entry that stood before the place leaves a gap the others close.
    return before - std::count_if(rows.begin(), rows.end(), [before](qsizetype row) { return row < before; });
}

qsizetype CPictureList::Move(QList<qsizetype> rows, qsizetype before)
{
    // With A B C D E, rows {3, 1} and before 4, first is 4 - 2 = 2, and the list becomes A C B D
    // E.
    std::sort(rows.begin(), rows.end());
    const qsizetype first = MovedTo(rows, before);
    QStringList moved;
    // Taking from the highest row down keeps the remaining row numbers valid.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        moved.prepend(m_paths.takeAt(*row));
    for (qsizetype i = 0; i < moved.size(); ++i)
        m_paths.insert(first + i, moved.at(i));
    return first;
}
