/*
 * Delivers the event synchronously, so the handler's answer is already in it when sendEvent
 * returns.
 */
#include "PictureAddedEvent.h"

#include <QCoreApplication>

namespace platform {

int SendPictureAdded(QObject* receiver, const QString& path)
{
    CPictureAddedEvent event(path);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result;
}

}  // namespace platform
