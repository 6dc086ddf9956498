#pragma once
// Menu resources as data: each menu holds top-level items, an item either a command or a
// submenu of further items.

#include <QList>
#include <QString>

namespace res {

struct MenuItemTemplate {
    int id = 0;  // the command an item posts; 0 for a submenu
    QString text;
    QList<MenuItemTemplate> items;  // a submenu's items; empty for a command

    bool IsSubmenu() const { return !items.isEmpty(); }
};

struct MenuTemplate {
    int id = 0;
    QList<MenuItemTemplate> items;
};

}  // namespace res
