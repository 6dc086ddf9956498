// The icon button's popup menu: shown below the button on a click, its chosen command
// posted to the window, and Left and Right in it going on to the neighbouring menu.

#include "IconButton.h"

#include "platform/Commands.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace {

// As a menu opened from the keys does; once it shows, inside its own loop, since a hidden
// menu highlights nothing.
void HighlightFirstItemOnceShown(QMenu* popup)
{
    QTimer::singleShot(0, popup, [popup] {
        for (QAction* action : popup->actions()) {
            if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
                popup->setActiveAction(action);
                return;
            }
        }
    });
}

}  // namespace

void CIconButton::ShowMenu()
{
    QMenu* popup = m_menu.GetSubMenu(0);
    const bool fromKeyboard = std::exchange(m_menuFromKeyboard, false);
    if (!popup)
        return;
    // The menu's top-left corner at the button's lower-left corner.
    const QPoint at = mapToGlobal(QPoint(0, height()));
    m_menuShown = true;
    m_menuStep = 0;
    update();
    TellMenuState();
    QPointer<CIconButton> alive(this);
    QPointer<QMenu> shown(popup);
    popup->installEventFilter(this);
    if (fromKeyboard)
        HighlightFirstItemOnceShown(popup);
    const QAction* chosen = popup->exec(at);
    if (!alive)
        return;
    if (shown)
        shown->removeEventFilter(this);
    m_menuShown = false;
    update();
    TellMenuState();
    const int command = chosen ? chosen->data().toInt() : 0;
    if (command && m_menuNotify)
        platform::PostCommand(m_menuNotify, command);
    // The neighbour's menu opens from the event loop, not inside this click's handling.
    if (CIconButton* neighbour = MenuNeighbour(std::exchange(m_menuStep, 0)))
        QMetaObject::invokeMethod(neighbour, &CIconButton::OpenMenuFromKeyboard, Qt::QueuedConnection);
}

void CIconButton::OpenMenuFromKeyboard()
{
    if (!m_menu.HasMenu() || !isEnabled() || !isVisible() || m_menuShown)
        return;
    m_menuFromKeyboard = true;
    click();
    m_menuFromKeyboard = false;
}

void CIconButton::ChainMenus(const QList<CIconButton*>& row)
{
    QList<CIconButton*> withMenus;
    for (CIconButton* button : row) {
        if (button && button->HasMenu())
            withMenus << button;
    }
    const qsizetype count = withMenus.size();
    for (qsizetype i = 0; i < count; ++i) {
        withMenus[i]->m_previousMenu = withMenus[(i + count - 1) % count];
        withMenus[i]->m_nextMenu = withMenus[(i + 1) % count];
    }
}

CIconButton* CIconButton::MenuNeighbour(int step) const
{
    CIconButton* neighbour = step < 0 ? m_previousMenu.data() : step > 0 ? m_nextMenu.data() : nullptr;
    return neighbour == this ? nullptr : neighbour;
}

bool CIconButton::StepsToNeighbour(const QMenu& popup, const QKeyEvent& key)
{
    if (key.modifiers() & ~Qt::KeypadModifier)
        return false;
    int step = 0;
    if (key.key() == Qt::Key_Left)
        step = -1;
    else if (key.key() == Qt::Key_Right)
        step = +1;
    // Right on an item with a submenu opens that submenu, as in any menu bar.
    const QAction* active = popup.activeAction();
    if (!step || !MenuNeighbour(step) || (step > 0 && active && active->menu()))
        return false;
    m_menuStep = step;
    return true;
}

bool CIconButton::eventFilter(QObject* watched, QEvent* event)
{
    auto* popup = qobject_cast<QMenu*>(watched);
    if (popup && m_menuShown && event->type() == QEvent::KeyPress &&
        StepsToNeighbour(*popup, *static_cast<QKeyEvent*>(event))) {
        popup->close();
        return true;
    }
    return QPushButton::eventFilter(watched, event);
}

QMenu* CIconButton::ShownMenu() const
{
    return m_menuShown ? m_menu.GetSubMenu(0) : nullptr;
}

void CIconButton::TellMenuState()
{
    QAccessible::State expanded;
    expanded.expanded = true;
    QAccessibleStateChangeEvent changed(this, expanded);
    QAccessible::updateAccessibility(&changed);
}
