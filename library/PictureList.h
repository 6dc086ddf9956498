#pragma once
// The pictures of the current run, as full paths in the order they were added. Entry i
// belongs to item i of the thumbnail strip, which never removes, sorts or moves items, so
// the list only ever grows: there is deliberately no way to remove, replace or reorder.
// The same path may be added again and then has its own entry (and its own item).

#include <QString>
#include <QStringList>

class CPictureList {
public:
    void Append(const QString& path);
    qsizetype Count() const;
    // index must be below Count(); strip indexes always are.
    const QString& At(qsizetype index) const;

private:
    QStringList m_paths;
};
