#pragma once
// Commands: a window's table from command ID to handler, and the event that carries a
// command posted to a window (menu items), so it is handled later through the same table.

#include <QCoreApplication>
#include <QEvent>

#include <span>

namespace platform {

// The standard commands a dialog ends with.
enum StandardCommand { IDC_OK = 1, IDC_CANCEL = 2 };

template <class Window>
struct CommandEntry {
    int id;
    void (Window::*handler)();
};

// Runs the handler of the first entry with `id`; false when the table has none.
template <class Window>
bool DispatchCommand(Window* window, std::span<const CommandEntry<Window>> table, int id)
{
    for (const CommandEntry<Window>& entry : table) {
        if (entry.id == id) {
            (window->*entry.handler)();
            return true;
        }
    }
    return false;
}

class CCommandEvent : public QEvent {
public:
    explicit CCommandEvent(int id) : QEvent(Type()), m_id(id) {}
    int Id() const { return m_id; }
    static QEvent::Type Type();

private:
    int m_id;
};

// Queues command `id` for `window`; it is handled when the window's thread next runs its
// event loop.
void PostCommand(QObject* window, int id);

}  // namespace platform
