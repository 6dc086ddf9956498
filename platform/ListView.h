#pragma once
// The icon-view list control: items shown as pictures from an image list, never sorted or
// moved, several selectable (Ctrl+click adds, a click on empty space clears). Every left
// click on it, on an item or on empty space, is told as NotifyClick once the selection
// has followed the click (the original control's NM_CLICK), and so is Space on the focused
// item, the keyboard's click; other keys and buttons are not.
//
// Items stand on a fixed grid, each centred at the top of its cell as in an icon view, row
// after row. Once the image list gives the grid, every place is worked out from the item's
// number and the number of columns alone, so adding an item costs the same with ten
// thousand items as with ten and repaints only the new item's place. Items are never
// hidden, and the strip reads left to right.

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

    // Shows item `index` with its image as the image list now holds it (after the list's
    // image was replaced): the item is drawn again, nothing moves.
    void RedrawItemImage(int index);

    // The name a screen reader says for item `index`, which shows no label of its own.
    void SetItemAccessibleName(int index, const QString& name);

    // The first selected item after `start` (-1: from the beginning), or -1 when none is.
    int GetNextSelectedItem(int start = -1) const;

    // Where the item itself stands: centred at the top of its cell.
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

Q_SIGNALS:
    void NotifyClick();

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize ItemSize() const;
    void ShowInsertedItem(QListWidgetItem* item, bool atEnd);
    bool OnGrid() const { return gridSize().isValid() && m_itemSize.isValid(); }
    int ColumnsFor(int width) const;
    int LayoutWidth() const;
    QSize ContentsSize() const;
    // The cell of item `row` and the item at a point, both in the contents' coordinates.
    QRect CellOf(int row) const;
    int RowOfCell(const QPoint& contents) const;
    // The items whose cells an area of the contents touches, in their order.
    QModelIndexList ItemsInCells(const QRect& contents) const;
    QPoint Scrolled() const { return QPoint(horizontalOffset(), verticalOffset()); }

    const CImageList* m_images = nullptr;
    // What the layout's cells hold: one item, centred at the top of its cell.
    QSize m_itemSize;
    // Columns of the grid, counted at each layout (as the width was then).
    int m_columns = 1;
    // The item under the mouse, drawn as hovered.
    QPersistentModelIndex m_hover;
};

}  // namespace platform
