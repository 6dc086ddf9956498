#include "BCMenu.h"

#include "res/Resources.h"

#include <QKeySequence>
#include <QMenu>
#include <QStyleOptionMenuItem>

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

// A key as a desktop's menus spell it beside an item: the modifiers in their usual order,
// the arrows as arrows.
QString KeyHint(const QKeySequence& key)
{
    if (key.isEmpty())
        return {};
    const QKeyCombination combination = key[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString hint;
    if (modifiers & Qt::ControlModifier)
        hint += QStringLiteral("Ctrl+");
    if (modifiers & Qt::ShiftModifier)
        hint += QStringLiteral("Shift+");
    if (modifiers & Qt::AltModifier)
        hint += QStringLiteral("Alt+");
    static const struct {
        Qt::Key key;
        const char16_t* name;
    } kNames[] = {{Qt::Key_Delete, u"Delete"},
                  {Qt::Key_Left, u"←"},
                  {Qt::Key_Right, u"→"},
                  {Qt::Key_Up, u"↑"},
                  {Qt::Key_Down, u"↓"}};
    for (const auto& each : kNames) {
        if (combination.key() == each.key)
            return hint + QString::fromUtf16(each.name);
    }
    return hint + QKeySequence(combination.key()).toString(QKeySequence::PortableText);
}

// A popup of the kit: an item whose command has a key shows it at the item's right, spelt
// as above whatever language Qt's own key names are in. The key is the item's shortcut
// too, so a screen reader says it; a popup that is not open takes no keys, so the
// shortcut never runs the command a second time beside the window's own key.
class CKitPopup : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        const QString hint = KeyHint(action->shortcut());
        if (!hint.isEmpty())
            option->text = action->text() + u'\t' + hint;
    }
};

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
    std::unique_ptr<QMenu> popup = std::make_unique<CKitPopup>(item.text);
    for (const res::MenuItemTemplate& child : item.items) {
        if (child.IsSubmenu()) {
            // The submenu belongs to its popup and goes with it.
            QMenu* sub = BuildPopup(child).release();
            sub->setParent(popup.get(), sub->windowFlags());
            popup->addMenu(sub);
        } else if (child.text.isEmpty()) {
            popup->addSeparator();
        } else {
            QAction* action = popup->addAction(child.text);
            action->setData(child.id);
            if (!child.key.isEmpty()) {
                action->setShortcut(child.key);
                action->setShortcutVisibleInContextMenu(true);
            }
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
