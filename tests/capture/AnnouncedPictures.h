#pragma once
// Stands in for the main window in the video window's tests: records every picture
// announced to it, and whether its file was a complete picture at that moment.

#include "platform/PictureAddedEvent.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace cameratests {

class AnnouncedPictures : public QWidget {
public:
    QStringList paths;
    QList<bool> completeWhenAnnounced;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != platform::kPictureAddedEventType)
            return QWidget::event(event);
        const QString path = static_cast<platform::CPictureAddedEvent*>(event)->Path();
        paths.append(path);
        completeWhenAnnounced.append(!QImage(path).isNull());
        return true;
    }
};

}  // namespace cameratests
