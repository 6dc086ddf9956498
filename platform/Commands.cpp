/*
 * Registers the command event type once, on first use, and posts commands as heap events that Qt
 * deletes.
 */
#include "Commands.h"

namespace platform {

QEvent::Type CCommandEvent::Type()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostCommand(QObject* window, int id)
{
    QCoreApplication::postEvent(window, new CCommandEvent(id));
}

}  // namespace platform
