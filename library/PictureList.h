#pragma once
// The pictures of the strip, as full paths in the strip's order. Entry i belongs to item i
// of the thumbnail strip: whatever changes one (an add, a delete, a move) changes the other
// at the same places. The same path may be listed more than once and then has its own
// entry (and its own item).

#include <QList>
#include <QString>
#include <QStringList>

class CPictureList {
public:
    void Append(const QString& path);
    // index may be Count(): the entry goes at the end.
    void Insert(qsizetype index, const QString& path);
    void RemoveAt(qsizetype index);
    void Clear();
    qsizetype Count() const;
    // index must be below Count(); strip indexes always are.
    const QString& At(qsizetype index) const;
    const QStringList& Paths() const { return m_paths; }
    // The indexes of every entry naming `path`, in order.
    QList<qsizetype> IndexesOf(const QString& path) const;

    // Moves the entries at `rows` (any order, no duplicates, each below Count()) together,
    // in their own order, so that they stand before the entry that stood at `before` (Count():
    // at the end). Answers where the first of them stands now.
    qsizetype Move(QList<qsizetype> rows, qsizetype before);

private:
    QStringList m_paths;
};

// Where the entries at `rows` go for a move before `before`: the first moved entry's new
// index, the same arithmetic for the strip's items as for the list.
qsizetype MovedTo(const QList<qsizetype>& rows, qsizetype before);
