#pragma once
// The window menu of a window of the program's own. The window manager owns the real one
// and it can't be extended, so a window keeps this one: restore, minimise, maximise and
// close under their usual command numbers, then whatever the window appends. It opens where
// the window asks (Alt+Space, a right click on the background) and answers the command
// chosen, which the window handles itself.

#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

class QMenu;
class QWidget;

namespace platform {

enum SystemCommand { SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };

class CWindowMenu {
public:
    explicit CWindowMenu(QWidget* window);
    ~CWindowMenu();
    CWindowMenu(const CWindowMenu&) = delete;
    CWindowMenu& operator=(const CWindowMenu&) = delete;

    void AppendSeparator();
    void AppendItem(int command, const QString& text);

    // Shows the menu with its top-left corner at `globalPosition` until it closes; returns
    // the command chosen, or 0.
    int Track(QPoint globalPosition);

    QMenu* Menu() const { return m_menu.get(); }

    // What the window does by default with one of the standard commands; others do nothing.
    static void DefaultCommand(QWidget* window, int command);

private:
    void EnableForState();

    QPointer<QWidget> m_window;
    std::unique_ptr<QMenu> m_menu;
};

}  // namespace platform
