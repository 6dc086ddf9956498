#pragma once
// The announcement of a new picture to the main window. It is sent, not posted: the sender
// waits until the main window has handled it.

#include <QEvent>
#include <QString>

class QObject;

namespace platform {

constexpr QEvent::Type kPictureAddedEventType = static_cast<QEvent::Type>(QEvent::User + 100);

class CPictureAddedEvent : public QEvent {
public:
    explicit CPictureAddedEvent(QString path) : QEvent(kPictureAddedEventType), m_path(std::move(path)) {}
    const QString& Path() const { return m_path; }

    // What the receiver's handler answered.
    int result = 0;

private:
    QString m_path;
};

// Sends the announcement of `path` to `receiver` and returns its handler's answer.
// GUI thread only.
int SendPictureAdded(QObject* receiver, const QString& path);

}  // namespace platform
