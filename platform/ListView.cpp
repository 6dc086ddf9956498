#include "ListView.h"

#include "ImageList.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace platform {
namespace {

constexpr int kImageRole = Qt::UserRole + 1;
// Room around each picture, so an item without one still keeps its place in the grid.
constexpr int kItemSpacing = 16;

}  // namespace

CListView::CListView(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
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
}

void CListView::SetBkColor(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, colour);
    setPalette(palette);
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
    insertItem(index, item);
    return index;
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
