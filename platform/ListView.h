#pragma once
// The icon-view list control: items shown as pictures from an image list, never sorted,
// several selectable (Ctrl+click adds, a click on empty space clears). Every left
// click on it, on an item or on empty space, is told as NotifyClick once the selection
// has followed the click (the original control's NM_CLICK), and so is Space on the focused
// item, the keyboard's click; other keys and buttons are not.
//
// Items stand on a fixed grid, each centred at the top of its cell as in an icon view, row
// after row. Once the image list gives the grid, every place is worked out from the item's
// number and the number of columns alone, so adding an item costs the same with ten
// thousand items as with ten and repaints only the new item's place. Items are never
// hidden, and the strip reads left to right.
//
// Items are dragged to a new place (the one under the mouse, or the whole selection it
// belongs to), with a mark where they will go in; the drop is told as ItemsDropped and the
// owner moves them (MoveItems). Files dragged in from a file manager are told as
// FilesDropped, with the number of those refused (DroppedFilesOf).

#include <QColor>
#include <QListWidget>

class QMimeData;

namespace platform {

// The local files a drag from a file manager carries, in its order, as the import dialog
// would give them: files that are there, named by paths this program can name. A file
// whose path holds a NUL (which every call on the path would cut short, naming another
// file) or is not valid UTF-8 (whose name can't be spelt back), or that names nothing, is
// refused and only counted.
struct SDroppedFiles {
    QStringList files;
    int refused = 0;
    bool IsEmpty() const { return files.isEmpty() && refused == 0; }
};
SDroppedFiles DroppedFilesOf(const QMimeData* data);
// Whether a drag carries local files at all: what a drag's every move asks, without a look
// at the files themselves (DroppedFilesOf, at the drop).
bool CarriesLocalFiles(const QMimeData* data);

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
    // Item `index` shows image `image` as the image list holds it now (also after the list's
    // image of that number was replaced): the item is drawn again, nothing moves.
    void SetItemImage(int index, int image);

    // The name a screen reader says for item `index`, which shows no label of its own.
    void SetItemAccessibleName(int index, const QString& name);

    // The first selected item after `start` (-1: from the beginning), or -1 when none is.
    int GetNextSelectedItem(int start = -1) const;
    // Every selected item, in the strip's order.
    QList<int> SelectedItems() const;
    // Selects exactly the items `rows` and makes the first of them current, scrolled into view.
    void SelectItems(const QList<int>& rows);

    void DeleteItem(int index);
    // Moves the items `rows` (ascending) together before the item at `before` (count(): to
    // the end), keeping their order, their pictures and their selection.
    void MoveItems(const QList<int>& rows, int before);
    // Where the insertion mark stands while items are dragged over: the item they would go
    // before (count(): after the last), or -1.
    int DropMark() const { return m_dropBefore; }

    // Where the item itself stands: centred at the top of its cell.
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

Q_SIGNALS:
    void NotifyClick();
    // The items `rows` (ascending) were dropped to go before the item at `before`.
    void ItemsDropped(const QList<int>& rows, int before);
    // Local files were dropped on the strip, in the order the drag gave them.
    void FilesDropped(const QStringList& paths, int refused);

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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The selection being dragged: its rows, marked as this strip's own.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;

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
    // The gap nearest to a point of the viewport: the item it lies before.
    int GapAt(const QPoint& point) const;
    void SetDropMark(int before);
    QByteArray DragOrigin() const;
    // The rows a drag carries when it came from this very strip; none otherwise.
    QList<int> OwnRowsOf(const QMimeData* data) const;
    void PaintDropMark(QPainter& painter) const;
    // A screen reader takes the list's current item for the focused object: while another
    // control has the focus, the current item is kept aside and comes back with the focus.
    void ParkCurrent();
    bool AnotherControlHasTheFocus() const;

    const CImageList* m_images = nullptr;
    // What the layout's cells hold: one item, centred at the top of its cell.
    QSize m_itemSize;
    // Columns of the grid, counted at each layout (as the width was then).
    int m_columns = 1;
    // The item under the mouse, drawn as hovered.
    QPersistentModelIndex m_hover;
    int m_dropBefore = -1;
    QPersistentModelIndex m_parkedCurrent;
    bool m_parking = false;
};

}  // namespace platform
