#include "BCMenu.h"

#include "res/Resources.h"

#include <QMenu>

#include <algorithm>

namespace {

// The drawing style of every popup of the process.
bool g_xpStyle = false;

// Every popup of the kit, so a menu can be recognised as one of its own.
QList<const QMenu*>& KitMenus()
{
    static QList<const QMenu*> menus;
    return menus;
}

// A flat white menu with a light band on the left and a framed highlight, in place of the
// desktop style's own look.
const char* const kXpStyleSheet =
    "QMenu { background: #fcfcfc; border: 1px solid #8a8a8a; padding: 2px; }"
    "QMenu::item { padding: 3px 24px 3px 28px; border: 1px solid transparent; }"
    "QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: black; }"
    "QMenu::separator { height: 1px; background: #c5c5c5; margin: 3px 2px 3px 28px; }";

// Set when a popup is handed out, so a change of style reaches menus loaded before it.
void ApplyDrawMode(QMenu* menu)
{
    menu->setStyleSheet(g_xpStyle ? QString::fromLatin1(kXpStyleSheet) : QString());
}

}  // namespace

BCMenu::BCMenu() = default;

BCMenu::~BCMenu()
{
    DestroyMenu();
}

bool BCMenu::LoadMenu(int id)
{
    DestroyMenu();
    const res::MenuTemplate* menu = res::LoadMenu(id);
    if (!menu)
        return false;
    // A top-level command has no popup to show; its place stays empty.
    for (const res::MenuItemTemplate& item : menu->items)
        m_popups.push_back(item.IsSubmenu() ? BuildPopup(item) : nullptr);
    return true;
}

std::unique_ptr<QMenu> BCMenu::BuildPopup(const res::MenuItemTemplate& item) const
{
    auto popup = std::make_unique<QMenu>(item.text);
    for (const res::MenuItemTemplate& child : item.items) {
        if (child.IsSubmenu()) {
            // The submenu belongs to its popup and goes with it.
            QMenu* sub = BuildPopup(child).release();
            sub->setParent(popup.get(), sub->windowFlags());
            popup->addMenu(sub);
        } else if (child.text.isEmpty()) {
            popup->addSeparator();
        } else {
            popup->addAction(child.text)->setData(child.id);
        }
    }
    KitMenus().append(popup.get());
    QObject::connect(popup.get(), &QObject::destroyed, [menu = popup.get()] { KitMenus().removeAll(menu); });
    return popup;
}

void BCMenu::DestroyMenu()
{
    m_popups.clear();
}

QMenu* BCMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= int(m_popups.size()))
        return nullptr;
    QMenu* popup = m_popups[size_t(position)].get();
    if (popup)
        ApplyDrawMode(popup);
    return popup;
}

bool BCMenu::LoadToolbar(int)
{
    return false;
}

bool BCMenu::IsMenu(const QMenu* menu)
{
    return menu && KitMenus().contains(menu);
}

void BCMenu::SetMenuDrawMode(bool xpStyle)
{
    g_xpStyle = xpStyle;
}

bool BCMenu::IsXpStyle()
{
    return g_xpStyle;
}
