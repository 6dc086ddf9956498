#pragma once
// The project's small menu kit over QMenu: a menu object loads a menu resource and gives
// its popups, which show either the plain desktop look or a flat look with a light band
// (the XP-like style, a setting for every menu of the process). Only what the icon button
// needs is offered.

#include <QColor>
#include <QList>
#include <QSize>

#include <memory>
#include <vector>

class QMenu;

namespace res {
struct MenuItemTemplate;
}

class BCMenu {
public:
    BCMenu();
    ~BCMenu();
    BCMenu(const BCMenu&) = delete;
    BCMenu& operator=(const BCMenu&) = delete;

    // Replaces what the object holds by menu resource `id`. False when there is no such
    // menu; the object then holds none.
    bool LoadMenu(int id);
    // Drops the loaded menu; the object holds none afterwards.
    void DestroyMenu();
    bool HasMenu() const { return !m_popups.empty(); }

    // The popup of top-level item `position`, or null when there is none. Each item's
    // command identifier is its action's data (an int).
    QMenu* GetSubMenu(int position) const;

    // Toolbar pictures beside the items: their background and size, and loading them. The
    // program's resources hold no toolbars, so any toolbar number fails.
    void SetBitmapBackground(QColor colour) { m_toolbarBackground = colour; }
    void SetIconSize(QSize size) { m_toolbarImageSize = size; }
    bool LoadToolbar(int id);

    // Whether `menu` is one of the popups that some object of the kit built.
    static bool IsMenu(const QMenu* menu);

    // The drawing style of every menu of the kit, for the whole process.
    static void SetMenuDrawMode(bool xpStyle);
    static bool IsXpStyle();

private:
    std::unique_ptr<QMenu> BuildPopup(const res::MenuItemTemplate& item) const;

    std::vector<std::unique_ptr<QMenu>> m_popups;
    QColor m_toolbarBackground;
    QSize m_toolbarImageSize{16, 16};
};
