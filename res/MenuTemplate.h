#pragma once
// Menu resources as data: each menu holds top-level items, an item either a command or a
// submenu of further items. A command may name the key that runs it elsewhere in its
// window; the menu shows that key at the item's right.

#include <QKeySequence>
#include <QList>
#include <QString>

namespace res {

struct MenuItemTemplate {
    int id = 0;  // the command an item posts; 0 for a submenu
    QString text;
    QList<MenuItemTemplate> items;  // a submenu's items; empty for a command
    QKeySequence key;               // the key of the command; empty: none

    bool IsSubmenu() const { return !items.isEmpty(); }
};

struct MenuTemplate {
    int id = 0;
    QList<MenuItemTemplate> items;
};

}  // namespace res
