/*
 * Keeps a popup menu whose items carry their command numbers as action data, so the chosen action
 * leads straight back to a command. Track refreshes the standard items from the window's state,
 * blocks until the menu closes and returns the number; carrying it out is left to the caller, for
 * which DefaultCommand covers the four standard ones.
 */
#include "WindowMenu.h"

#include <QMenu>
#include <QWidget>

namespace platform {

CWindowMenu::CWindowMenu(QWidget* window) : m_window(window), m_menu(std::make_unique<QMenu>())
{
    AppendItem(SC_RESTORE, QStringLiteral("还原"));
    AppendItem(SC_MINIMIZE, QStringLiteral("最小化"));
    AppendItem(SC_MAXIMIZE, QStringLiteral("最大化"));
    AppendSeparator();
    AppendItem(SC_CLOSE, QStringLiteral("关闭"));
}

CWindowMenu::~CWindowMenu() = default;

void CWindowMenu::AppendSeparator()
{
    m_menu->addSeparator();
}

void CWindowMenu::AppendItem(int command, const QString& text)
{
    m_menu->addAction(text)->setData(command);
}

void CWindowMenu::EnableForState()
{
    // As the desktop's own window menu: restore only from a changed size, maximise only
    // from another.
    const bool changed = m_window && (m_window->isMaximized() || m_window->isMinimized());
    const bool maximised = m_window && m_window->isMaximized();
    // Items with other data, or none (read as 0), keep their state. A minimised window that isn't
    // maximised gets both restore and maximise.
    for (QAction* action : m_menu->actions()) {
        const int command = action->data().toInt();
        if (command == SC_RESTORE)
            action->setEnabled(changed);
        else if (command == SC_MAXIMIZE)
            action->setEnabled(!maximised);
    }
}

int CWindowMenu::Track(QPoint globalPosition)
{
    EnableForState();
    const QAction* chosen = m_menu->exec(globalPosition);
    return chosen ? chosen->data().toInt() : 0;
}

void CWindowMenu::DefaultCommand(QWidget* window, int command)
{
    if (!window)
        return;
    // The low four bits don't count: 0xF063 & 0xFFF0 is 0xF060, so it closes the window.
    switch (command & 0xFFF0) {
        case SC_RESTORE:
            window->showNormal();
            break;
        case SC_MINIMIZE:
            window->showMinimized();
            break;
        case SC_MAXIMIZE:
            window->showMaximized();
            break;
        case SC_CLOSE:
            window->close();
            break;
        default:
            break;
    }
}

}  // namespace platform
