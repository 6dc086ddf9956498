/*
 * Presents an icon button to Qt's accessibility layer, reading the button afresh on each query
 * instead of keeping a copy of its state. Qt reaches it through the factory that the button's
 * constructor installs. The open menu is looked up in one place, so the child count, the child and
 * its index agree with one another.
 */
#include "IconButtonAccessible.h"

#include "IconButton.h"

#include "platform/DialogTemplate.h"

#include <QMenu>

CIconButtonAccessible::CIconButtonAccessible(CIconButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QAccessibleInterface* CIconButtonAccessible::Factory(const QString& className, QObject* object)
{
    // Qt asks with the class name of the object, then with those of its base classes, so a
    // subclass of the button still matches here. Null leaves the object to other factories.
    if (className != QLatin1String(CIconButton::staticMetaObject.className()))
        return nullptr;
    auto* button = qobject_cast<CIconButton*>(object);
    return button ? new CIconButtonAccessible(button) : nullptr;
}

CIconButton* CIconButtonAccessible::Button() const
{
    // The constructor accepts nothing but a CIconButton, which makes the unchecked cast valid.
    return static_cast<CIconButton*>(widget());
}

QAccessibleInterface* CIconButtonAccessible::ShownMenu() const
{
    QMenu* menu = Button()->ShownMenu();
    return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
}

QAccessible::Role CIconButtonAccessible::role() const
{
    // Replaces the fixed role given to the constructor, because AttachMenu can add or remove the
    // menu later.
    return Button()->HasMenu() ? QAccessible::ButtonMenu : QAccessible::Button;
}

QAccessible::State CIconButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const CIconButton* button = Button();
    state.pressed = button->isDown();
    state.defaultButton = button->isDefault();
    // While an item of the open menu is highlighted, that item has the focus a screen
    // reader follows; the button keeps only Qt's.
    if (const QMenu* menu = button->ShownMenu(); menu && menu->activeAction())
        state.focused = false;
    if (button->HasMenu()) {
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = button->IsMenuShown();
    }
    if (button->IsCheckBoxMode()) {
        state.checkable = true;
        // PreSubclassWindow switches Qt's own checkable flag off, so the check state must come
        // from the button.
        state.checked = button->IsChecked() != 0;
    }
    return state;
}

QString CIconButtonAccessible::text(QAccessible::Text kind) const
{
    // A name set with setAccessibleName wins over the caption.
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return platform::SpokenCaption(Button()->text());
    return QAccessibleWidget::text(kind);
}

int CIconButtonAccessible::childCount() const
{
    return ShownMenu() ? 1 : 0;
}

QAccessibleInterface* CIconButtonAccessible::child(int index) const
{
    return index == 0 ? ShownMenu() : nullptr;
}

int CIconButtonAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Comparing pointers works because Qt caches one interface per object.
    const QAccessibleInterface* menu = ShownMenu();
    return menu && child == menu ? 0 : -1;
}

QStringList CIconButtonAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // Only the fitting name is listed, though doAction takes both: either ends in the same click.
    names.prepend(Button()->HasMenu() ? showMenuAction() : pressAction());
    return names;
}

void CIconButtonAccessible::doAction(const QString& action)
{
    // Later, from the event loop: the menu's own loop doesn't run inside the reader's call.
    if (action == pressAction() || action == showMenuAction())
        Button()->animateClick();
    else
        QAccessibleWidget::doAction(action);
}

QStringList CIconButtonAccessible::keyBindingsForAction(const QString& action) const
{
    if (action == pressAction() || action == showMenuAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(action);
}
