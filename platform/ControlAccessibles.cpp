/*
 * Supplies Qt's accessibility layer with its own interfaces for two kinds of widget: combo boxes
 * that can't be edited and the viewports of scroll areas. Once InstallControlAccessibles has
 * registered the two factories, Qt offers them a class name and an object, and a null answer
 * leaves the object to another factory or to Qt itself. The interfaces add no state of their own
 * and read the widget at each call.
 */
#include "ControlAccessibles.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>

namespace platform {

CComboBoxAccessible::CComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

QAccessibleInterface* CComboBoxAccessible::Factory(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name first, then with those of its base classes, so a
    // CDropDownList matches once the name reaches QComboBox.
    if (className != QLatin1String(QComboBox::staticMetaObject.className()))
        return nullptr;
    auto* box = qobject_cast<QComboBox*>(object);
    // An editable box is Qt's own, with its text field as a child.
    return box && !box->isEditable() ? new CComboBoxAccessible(box) : nullptr;
}

QComboBox* CComboBoxAccessible::Box() const
{
    return static_cast<QComboBox*>(widget());
}

QString CComboBoxAccessible::text(QAccessible::Text kind) const
{
    // The name is the widget's: its accessible name, else its label's text.
    if (kind == QAccessible::Value)
        return Box()->currentText();
    if (kind == QAccessible::Accelerator)
        return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(kind);
}

int CComboBoxAccessible::childCount() const
{
    return Box()->view() ? 1 : 0;
}

QAccessibleInterface* CComboBoxAccessible::child(int index) const
{
    return index == 0 && Box()->view() ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
}

int CComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Without the test of object(), a child that has no object would equal a missing view and get
    // 0.
    return child && child->object() && child->object() == Box()->view() ? 0 : -1;
}

QStringList CComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void CComboBoxAccessible::doAction(const QString& action)
{
    if (action != showMenuAction() && action != pressAction())
        return;
    if (Box()->view()->isVisible())
        Box()->hidePopup();
    else
        Box()->showPopup();
}

CScrollViewportAccessible::CScrollViewportAccessible(QWidget* viewport)
    : QAccessibleWidget(viewport, QAccessible::Client)
{
}

QAccessibleInterface* CScrollViewportAccessible::Factory(const QString& className, QObject* object)
{
    if (className != QLatin1String(QWidget::staticMetaObject.className()))
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    auto* area = widget ? qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) : nullptr;
    // A plain QWidget whose parent is a scroll area but which isn't its viewport gets null here.
    return area && area->viewport() == widget ? new CScrollViewportAccessible(widget) : nullptr;
}

QAccessible::State CScrollViewportAccessible::state() const
{
    // Its focus is its scroll area's (the focus proxy), which says so itself.
    QAccessible::State state = QAccessibleWidget::state();
    state.focused = false;
    return state;
}

void InstallControlAccessibles()
{
    // The static's initialiser runs on the first call only, so building a second dialog registers
    // nothing again.
    static const bool installed = [] {
        QAccessible::installFactory(&CComboBoxAccessible::Factory);
        QAccessible::installFactory(&CScrollViewportAccessible::Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace platform
