#pragma once
// The pictures of the current run, as full paths in the order of the thumbnail strip.
// Entry i belongs to item i of the strip, which never removes, sorts or moves items, so
// the list only ever grows: a picture made from another is put next to it, the later ones
// moving up, and there is deliberately no way to remove, replace or reorder. The same path
// may be added again and then has its own entry (and its own item).

#include <QString>
#include <QStringList>

class CPictureList {
public:
    void Append(const QString& path);
    // index must be at most Count().
    void Insert(qsizetype index, const QString& path);
    qsizetype Count() const;
    // index must be below Count(); strip indexes always are.
    const QString& At(qsizetype index) const;

private:
    QStringList m_paths;
};
