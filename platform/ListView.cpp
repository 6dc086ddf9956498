#include "ListView.h"

#include "ImageList.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace platform {
namespace {

constexpr int kImageRole = Qt::UserRole + 1;
// Room around each picture, so an item without one still keeps its place in the grid.
constexpr int kItemSpacing = 16;
// The rows of a drag within the strip, as "<strip>:2,5,6", where <strip> tells this strip
// of this process from any other: only the strip they came from takes them.
const QString kRowsMimeType = QStringLiteral("application/x-digital-scanner-strip-rows");
constexpr int kDropMarkWidth = 2;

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
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
}

void CListView::SetImageList(const CImageList* images)
{
    m_images = images;
    if (!images)
        return;
    setIconSize(images->ImageSize());
    m_itemSize = ItemSize();
    setGridSize(images->ImageSize() + QSize(kItemSpacing, kItemSpacing));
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
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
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

// The list view would lay out every row again at each insert; on the grid nothing needs
// laying out but the number of columns, so only the scroll bars follow the new length.
void CListView::doItemsLayout()
{
    if (!OnGrid()) {
        QListWidget::doItemsLayout();
        return;
    }
    m_columns = ColumnsFor(LayoutWidth());
    QAbstractItemView::doItemsLayout();
}

int CListView::ColumnsFor(int width) const
{
    return std::max(1, width / gridSize().width());
}

// The width the rows fill: the viewport's as if the vertical scroll bar were shown, so its
// coming and going never moves the items.
int CListView::LayoutWidth() const
{
    int width = maximumViewportSize().width();
    const QScrollBar* bar = verticalScrollBar();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
        !style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar)) {
        int frame = 0;
        if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
            QStyleOption option;
            option.initFrom(this);
            frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        }
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) + frame;
    }
    return width;
}

QSize CListView::ContentsSize() const
{
    const int items = count();
    const int rows = (items + m_columns - 1) / m_columns;
    const int width = rows <= 1 ? items * gridSize().width() : m_columns * gridSize().width();
    return QSize(width, rows * gridSize().height());
}

QRect CListView::CellOf(int row) const
{
    const QSize cell = gridSize();
    return QRect(QPoint(row % m_columns * cell.width(), row / m_columns * cell.height()), cell);
}

int CListView::RowOfCell(const QPoint& contents) const
{
    if (contents.x() < 0 || contents.y() < 0)
        return -1;
    const int column = contents.x() / gridSize().width();
    const int row = contents.y() / gridSize().height() * m_columns + column;
    return column < m_columns && row < count() ? row : -1;
}

QModelIndexList CListView::ItemsInCells(const QRect& contents) const
{
    QModelIndexList items;
    if (count() == 0)
        return items;
    const QSize cell = gridSize();
    const int lastLine = std::min(contents.bottom() / cell.height(), (count() - 1) / m_columns);
    const int lastColumn = std::min(contents.right() / cell.width(), m_columns - 1);
    for (int line = std::max(0, contents.top() / cell.height()); line <= lastLine; ++line) {
        for (int column = std::max(0, contents.left() / cell.width()); column <= lastColumn; ++column) {
            const int row = line * m_columns + column;
            if (row < count())
                items << model()->index(row, 0);
        }
    }
    return items;
}

QRect CListView::visualRect(const QModelIndex& index) const
{
    if (!OnGrid())
        return QListWidget::visualRect(index);
    if (!index.isValid() || index.model() != model() || index.row() >= count())
        return QRect();
    const QRect cell = CellOf(index.row()).translated(-Scrolled());
    const QSize own = m_itemSize.boundedTo(cell.size());
    return QRect(cell.x() + (cell.width() - own.width()) / 2, cell.y(), own.width(), own.height());
}

QModelIndex CListView::indexAt(const QPoint& point) const
{
    if (!OnGrid())
        return QListWidget::indexAt(point);
    const QModelIndex hit = model()->index(RowOfCell(point + Scrolled()), 0);
    return hit.isValid() && visualRect(hit).contains(point) ? hit : QModelIndex();
}

// A click or a drawn band takes the items themselves, not the rest of their cells: a
// click beside an item is a click on empty space and clears the selection. A range
// (Shift+click, Shift+arrow) runs in the items' order from the cell it starts in to the
// cell it ends in.
void CListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!OnGrid()) {
        QListWidget::setSelection(rect, command);
        return;
    }
    if (!selectionModel())
        return;
    QItemSelection selection;
    if (rect.width() == 1 && rect.height() == 1) {
        const QModelIndex hit = indexAt(rect.topLeft());
        if (hit.isValid())
            selection.select(hit, hit);
    } else if (state() == DragSelectingState) {
        for (const QModelIndex& candidate : ItemsInCells(rect.normalized().translated(Scrolled()))) {
            if (visualRect(candidate).intersects(rect.normalized()))
                selection.select(candidate, candidate);
        }
    } else {
        const int from = RowOfCell(rect.topLeft() + Scrolled());
        const int to = RowOfCell(rect.bottomRight() + Scrolled());
        if (from >= 0 && to >= 0)
            selection.select(model()->index(std::min(from, to), 0), model()->index(std::max(from, to), 0));
    }
    selectionModel()->select(selection, command);
}

// Left and Right step through the items' order, from one row's end to the next row's
// start; Up and Down step a row and stay put at the grid's top and bottom (and below a
// column with no item in the last row); a page moves by the whole lines the viewport shows.
QModelIndex CListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (!OnGrid())
        return QListWidget::moveCursor(action, modifiers);
    const int items = count();
    if (items == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0);
    const int row = current.row();
    const int column = row % m_columns;
    const int page = m_columns * std::max(1, viewport()->height() / gridSize().height());
    int to = row;
    switch (action) {
        case MoveLeft:
            to = std::max(row - 1, 0);
            break;
        case MoveRight:
            to = std::min(row + 1, items - 1);
            break;
        case MoveUp:
            to = row >= m_columns ? row - m_columns : row;
            break;
        case MoveDown:
            to = row + m_columns < items ? row + m_columns : row;
            break;
        case MovePageUp:
            to = row - page >= 0 ? row - page : column;
            break;
        case MovePageDown:
            to = std::min(row + page, items - 1);
            break;
        case MoveHome:
            to = 0;
            break;
        case MoveEnd:
            to = items - 1;
            break;
        default:
            break;
    }
    return model()->index(to, 0);
}

// Draws the items the exposed area touches, as the list view draws its own; the list view
// then draws what it adds over them (the band being drawn), having no items of its own laid
// out to draw.
void CListView::paintEvent(QPaintEvent* event)
{
    if (!OnGrid() || !itemDelegate()) {
        QListWidget::paintEvent(event);
        return;
    }
    {
        QPainter painter(viewport());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QStyle::State state = option.state;
        const bool enabled = state & QStyle::State_Enabled;
        const QModelIndex current = currentIndex();
        const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
        for (const QModelIndex& index : ItemsInCells(event->rect().translated(Scrolled()))) {
            option.rect = visualRect(index);
            option.state = state;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (enabled) {
                const bool itemEnabled = model()->flags(index) & Qt::ItemIsEnabled;
                option.state.setFlag(QStyle::State_Enabled, itemEnabled);
                option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
        PaintDropMark(painter);
    }
    QListWidget::paintEvent(event);
}

bool CListView::viewportEvent(QEvent* event)
{
    const bool handled = QListWidget::viewportEvent(event);
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverMove)
        m_hover = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
    else if (event->type() == QEvent::HoverLeave || event->type() == QEvent::Leave)
        m_hover = QPersistentModelIndex();
    return handled;
}

void CListView::scrollContentsBy(int dx, int dy)
{
    if (!OnGrid()) {
        QListWidget::scrollContentsBy(dx, dy);
        return;
    }
    viewport()->scroll(dx, dy);
}

void CListView::updateGeometries()
{
    if (!OnGrid()) {
        QListWidget::updateGeometries();
        return;
    }
    const QSize contents = ContentsSize();
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const bool across = bar == horizontalScrollBar();
        const int shown = across ? viewport()->width() : viewport()->height();
        bar->setPageStep(shown);
        bar->setRange(0, std::max(0, (across ? contents.width() : contents.height()) - shown));
    }
    horizontalScrollBar()->setSingleStep(gridSize().width());
    QAbstractItemView::updateGeometries();
    // A wheel turn or an arrow of the scroll bar moves by one item, as in an icon view.
    if (m_itemSize.isValid())
        verticalScrollBar()->setSingleStep(m_itemSize.height());
}

int CListView::ItemImage(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(kImageRole).toInt() : -1;
}

void CListView::SetItemImage(int index, int image)
{
    QListWidgetItem* it = item(index);
    if (!it)
        return;
    it->setData(kImageRole, image);
    const QPixmap picture = m_images ? m_images->Image(image) : QPixmap();
    it->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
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

void CListView::focusInEvent(QFocusEvent* event)
{
    // Before Qt's own focus-in, which would otherwise make the first item current.
    if (!currentIndex().isValid() && m_parkedCurrent.isValid())
        selectionModel()->setCurrentIndex(m_parkedCurrent, QItemSelectionModel::NoUpdate);
    m_parkedCurrent = QPersistentModelIndex();
    QListWidget::focusInEvent(event);
}

void CListView::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    ParkCurrent();
}

void CListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListWidget::currentChanged(current, previous);
    // Made current by a command while another control has the focus (an undo from the
    // menu): kept aside until the list has the focus again.
    ParkCurrent();
}

bool CListView::AnotherControlHasTheFocus() const
{
    // The window's own record, also while the window is not the active one: a window
    // that is activated again gives the focus back to the same control.
    const QWidget* focused = window()->focusWidget();
    return focused && focused != this && focused != viewport();
}

void CListView::ParkCurrent()
{
    const QModelIndex current = currentIndex();
    if (m_parking || !current.isValid() || !AnotherControlHasTheFocus())
        return;
    m_parking = true;
    m_parkedCurrent = current;
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_parking = false;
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

namespace platform {

QByteArray CListView::DragOrigin() const
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '/' +
           QByteArray::number(quintptr(this), 16);
}

QMimeData* CListView::mimeData(const QList<QListWidgetItem*>& items) const
{
    QList<int> rows;
    for (const QListWidgetItem* it : items)
        rows << row(it);
    std::sort(rows.begin(), rows.end());
    QByteArrayList numbers;
    for (const int each : rows)
        numbers << QByteArray::number(each);
    auto* data = new QMimeData;
    data->setData(kRowsMimeType, DragOrigin() + ':' + numbers.join(','));
    return data;
}

QList<int> CListView::OwnRowsOf(const QMimeData* data) const
{
    const QByteArray carried = data->data(kRowsMimeType);
    const QByteArray origin = DragOrigin() + ':';
    QList<int> rows;
    if (!carried.startsWith(origin))
        return rows;
    for (const QByteArray& part : carried.mid(origin.size()).split(',')) {
        bool ok = false;
        const int each = part.toInt(&ok);
        if (ok && each >= 0 && each < count())
            rows << each;
    }
    return rows;
}

bool CarriesLocalFiles(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
}

SDroppedFiles DroppedFilesOf(const QMimeData* data)
{
    SDroppedFiles dropped;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The path as the file manager's bytes, before any decoding could paper over them.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        const QString path = url.toLocalFile();
        if (bytes.contains('\0') || !QByteArrayView(bytes).isValidUtf8() || path.contains(QChar(0)) ||
            !QFileInfo::exists(path)) {
            ++dropped.refused;
            continue;
        }
        dropped.files << path;
    }
    return dropped;
}

QList<int> CListView::SelectedItems() const
{
    QList<int> rows;
    for (int item = GetNextSelectedItem(-1); item >= 0; item = GetNextSelectedItem(item))
        rows << item;
    return rows;
}

void CListView::SelectItems(const QList<int>& rows)
{
    clearSelection();
    if (rows.isEmpty())
        return;
    setCurrentItem(item(rows.first()), QItemSelectionModel::NoUpdate);
    // One selection of the runs of neighbouring rows, given at once: item by item, each
    // would be merged into all selected so far, a pass over them every time.
    QList<int> sorted;
    for (const int row : rows) {
        if (row >= 0 && row < count())
            sorted << row;
    }
    std::sort(sorted.begin(), sorted.end());
    QItemSelection selection;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype last = i;
        while (last + 1 < sorted.size() && sorted.at(last + 1) <= sorted.at(last) + 1)
            ++last;
        selection.select(model()->index(sorted.at(i), 0), model()->index(sorted.at(last), 0));
        i = last + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
    scrollToItem(item(rows.first()));
}

void CListView::DeleteItem(int index)
{
    delete takeItem(index);
    viewport()->update();
}

void CListView::MoveItems(const QList<int>& rows, int before)
{
    QList<QListWidgetItem*> moved;
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        moved.prepend(takeItem(*row));
    int to =
        before - int(std::count_if(rows.begin(), rows.end(), [before](int row) { return row < before; }));
    for (QListWidgetItem* it : moved)
        insertItem(to++, it);
    QList<int> now;
    for (QListWidgetItem* it : moved)
        now << row(it);
    SelectItems(now);
    viewport()->update();
}

int CListView::GapAt(const QPoint& point) const
{
    if (!OnGrid() || count() == 0)
        return count();
    const QPoint contents = point + Scrolled();
    const QSize cell = gridSize();
    const int column = std::clamp(contents.x() / cell.width(), 0, m_columns - 1);
    const int line = std::max(0, contents.y() / cell.height());
    int row = line * m_columns + column;
    if (contents.x() - column * cell.width() > cell.width() / 2)
        ++row;
    return std::clamp(row, 0, count());
}

void CListView::SetDropMark(int before)
{
    if (before == m_dropBefore)
        return;
    m_dropBefore = before;
    viewport()->update();
}

// A bar at the left edge of the cell the items go before, or at the right edge of the last.
void CListView::PaintDropMark(QPainter& painter) const
{
    if (m_dropBefore < 0 || !OnGrid() || count() == 0)
        return;
    const bool atEnd = m_dropBefore >= count();
    const QRect cell = CellOf(atEnd ? count() - 1 : m_dropBefore).translated(-Scrolled());
    const int x = atEnd ? cell.right() - kDropMarkWidth + 1 : cell.left();
    painter.fillRect(QRect(x, cell.top(), kDropMarkWidth, cell.height()),
                     palette().color(QPalette::Highlight));
}

void CListView::startDrag(Qt::DropActions)
{
    const QList<int> rows = SelectedItems();
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(selectedIndexes()));
    const QIcon icon = item(rows.first())->icon();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(iconSize()));
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
    SetDropMark(-1);
}

void CListView::dragEnterEvent(QDragEnterEvent* event)
{
    const bool own = !OwnRowsOf(event->mimeData()).isEmpty();
    if (own || CarriesLocalFiles(event->mimeData())) {
        event->setDropAction(own ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void CListView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool own = !OwnRowsOf(event->mimeData()).isEmpty();
    if (!own && !CarriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    // Files from elsewhere join the strip at its end; only a move within it has a place.
    SetDropMark(own ? GapAt(event->position().toPoint()) : -1);
    event->setDropAction(own ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void CListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDropMark(-1);
    event->accept();
}

void CListView::dropEvent(QDropEvent* event)
{
    SetDropMark(-1);
    const QList<int> rows = OwnRowsOf(event->mimeData());
    if (!rows.isEmpty()) {
        const int before = GapAt(event->position().toPoint());
        event->setDropAction(Qt::MoveAction);
        event->accept();
        Q_EMIT ItemsDropped(rows, before);
        return;
    }
    const SDroppedFiles dropped = DroppedFilesOf(event->mimeData());
    if (dropped.IsEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT FilesDropped(dropped.files, dropped.refused);
}

}  // namespace platform
