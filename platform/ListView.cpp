#include "ListView.h"

#include "ImageList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace platform {
namespace {

constexpr int kImageRole = Qt::UserRole + 1;
// Room around each picture, so an item without one still keeps its place in the grid.
constexpr int kItemSpacing = 16;

}  // namespace

CListView::CListView(QWidget* parent) : QListWidget(parent)
{
    // A wrapping list of equal cells is laid out by arithmetic, where an icon view measures
    // every item again whenever one is added; initViewItemOption and visualRect give the
    // items the icon view's look and place.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setSelectionRectVisible(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

void CListView::SetImageList(const CImageList* images)
{
    m_images = images;
    if (!images)
        return;
    setIconSize(images->ImageSize());
    setGridSize(images->ImageSize() + QSize(kItemSpacing, kItemSpacing));
    m_itemSize = ItemSize();
}

void CListView::SetBkColor(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, colour);
    setPalette(palette);
}

void CListView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QListWidget::initViewItemOption(option);
    option->showDecorationSelected = false;
    option->decorationPosition = QStyleOptionViewItem::Top;
    option->displayAlignment = Qt::AlignCenter;
}

int CListView::InsertItem(int index, const QString& label, int image)
{
    if (index < 0 || index > count())
        return -1;
    auto* item = new QListWidgetItem(label);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(kImageRole, image);
    const QPixmap picture = m_images ? m_images->Image(image) : QPixmap();
    if (!picture.isNull())
        item->setIcon(QIcon(picture));
    if (gridSize().isValid())
        item->setSizeHint(gridSize());
    insertItem(index, item);
    ShowInsertedItem(item, index == count() - 1);
    return index;
}

// The view lays itself out anew after an insert and then repaints all of itself; an item
// added at the end moves nothing, so the layout is made at once with the viewport's
// repaints held back, and only the new item's place is drawn.
void CListView::ShowInsertedItem(QListWidgetItem* item, bool atEnd)
{
    if (!atEnd || !isVisible()) {
        viewport()->update();
        return;
    }
    const bool held = viewport()->testAttribute(Qt::WA_UpdatesDisabled);
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, true);
    executeDelayedItemsLayout();
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, held);
    viewport()->update(visualItemRect(item));
}

// Every item has the size an icon view gives a picture of the image list's size (the
// delegate's measure, cut to the cell), with or without its picture.
QSize CListView::ItemSize() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.icon = QIcon(QPixmap(iconSize()));
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
}

QRect CListView::visualRect(const QModelIndex& index) const
{
    const QRect cell = QListWidget::visualRect(index);
    if (!cell.isValid() || !m_itemSize.isValid())
        return cell;
    const QSize own = m_itemSize.boundedTo(cell.size());
    return QRect(cell.x() + (cell.width() - own.width()) / 2, cell.y(), own.width(), own.height());
}

// A click or a drawn band takes the items themselves, not the rest of their cells: a
// click beside an item is a click on empty space and clears the selection. Ranges
// (Shift+click) go by the items' order and need nothing of that.
void CListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const bool click = rect.width() == 1 && rect.height() == 1;
    if (!selectionModel() || !m_itemSize.isValid() || (!click && state() != DragSelectingState)) {
        QListWidget::setSelection(rect, command);
        return;
    }
    QItemSelection selection;
    if (click) {
        const QModelIndex hit = indexAt(rect.topLeft());
        if (hit.isValid())
            selection.select(hit, hit);
    } else {
        for (int row = 0; row < count(); ++row) {
            const QModelIndex candidate = model()->index(row, 0);
            if (visualRect(candidate).intersects(rect))
                selection.select(candidate, candidate);
        }
    }
    selectionModel()->select(selection, command);
}

void CListView::updateGeometries()
{
    QListWidget::updateGeometries();
    // A wheel turn or an arrow of the scroll bar moves by one item, as in an icon view.
    if (m_itemSize.isValid())
        verticalScrollBar()->setSingleStep(m_itemSize.height());
}

int CListView::ItemImage(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(kImageRole).toInt() : -1;
}

void CListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class settles the selection on release too (a click on one of several
    // selected items), so the notification comes after it.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT NotifyClick();
}

void CListView::keyPressEvent(QKeyEvent* event)
{
    // Space selects the focused item as a click on it would, then tells it as the click.
    QListWidget::keyPressEvent(event);
    const bool space = event->key() == Qt::Key_Space && !(event->modifiers() & Qt::AltModifier);
    if (space && currentItem())
        Q_EMIT NotifyClick();
}

void CListView::SetItemAccessibleName(int index, const QString& name)
{
    if (QListWidgetItem* it = item(index))
        it->setData(Qt::AccessibleTextRole, name);
}

int CListView::GetNextSelectedItem(int start) const
{
    for (int i = start + 1; i < count(); ++i) {
        if (item(i)->isSelected())
            return i;
    }
    return -1;
}

}  // namespace platform
