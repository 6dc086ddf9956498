#include "DropDownList.h"

#include <QAbstractItemView>

namespace platform {

CDropDownList::CDropDownList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, &CDropDownList::SelectShownChoice);
}

void CDropDownList::hidePopup()
{
    QComboBox::hidePopup();
    // Later: the list hides before it tells which item was chosen, from its current item.
    QMetaObject::invokeMethod(this, &CDropDownList::SelectShownChoice, Qt::QueuedConnection);
}

void CDropDownList::SelectShownChoice()
{
    QItemSelectionModel* selection = view() ? view()->selectionModel() : nullptr;
    // While the list is dropped, its selection and current item are the user's browsing.
    if (!selection || view()->isVisible())
        return;
    const QModelIndex shown = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    if (shown.isValid())
        selection->select(shown, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

}  // namespace platform
