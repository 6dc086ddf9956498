#pragma once
// The icon-view list control: items shown as pictures from an image list, never sorted or
// moved, several selectable (Ctrl+click adds, a click on empty space clears). Every left
// click on it, on an item or on empty space, is told as NotifyClick once the selection
// has followed the click (the original control's NM_CLICK), and so is Space on the focused
// item, the keyboard's click; other keys and buttons are not.
//
// Items stand on a fixed grid, each centred at the top of its cell as in an icon view, but
// the view lays them out as a wrapping list of cells: adding an item then costs the same
// with ten thousand items as with ten, and repaints only the new item's place.

#include <QColor>
#include <QListWidget>

namespace platform {

class CImageList;

class CListView : public QListWidget {
    Q_OBJECT
public:
    explicit CListView(QWidget* parent = nullptr);

    // The list that items' image numbers refer to; the caller keeps ownership and detaches
    // it (null) before destroying it.
    void SetImageList(const CImageList* images);
    const CImageList* ImageList() const { return m_images; }

    void SetBkColor(const QColor& colour);

    // Inserts an item at `index` with `label`, showing image `image` of the image list.
    // Returns the new item's index, or -1.
    int InsertItem(int index, const QString& label, int image);

    // The image number item `index` shows, or -1.
    int ItemImage(int index) const;

    // The name a screen reader says for item `index`, which shows no label of its own.
    void SetItemAccessibleName(int index, const QString& name);

    // The first selected item after `start` (-1: from the beginning), or -1 when none is.
    int GetNextSelectedItem(int start = -1) const;

    // Where the item itself stands: centred at the top of its cell.
    QRect visualRect(const QModelIndex& index) const override;

Q_SIGNALS:
    void NotifyClick();

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    void updateGeometries() override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize ItemSize() const;
    void ShowInsertedItem(QListWidgetItem* item, bool atEnd);

    const CImageList* m_images = nullptr;
    // What the layout's cells hold: one item, centred at the top of its cell.
    QSize m_itemSize;
};

}  // namespace platform
