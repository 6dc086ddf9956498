#include "WindowPlacement.h"

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void Apply(QWidget* window, const QRect& outer, const QMargins& margins)
{
    window->move(outer.topLeft());  // a top-level window's position is its frame's
    window->resize(outer.size().shrunkBy(margins));
}

// Waits for the first frame the window manager puts around the window and places the
// window again for it; then it is done and goes away.
class FramePlacementWatcher : public QObject {
public:
    FramePlacementWatcher(QWidget* window, const QRect& outer)
        : QObject(window),
          m_window(window),
          m_outer(outer)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            const QMargins margins = FrameMargins(m_window);
            if (!margins.isNull()) {
                m_window->removeEventFilter(this);
                Apply(m_window, m_outer, margins);
                deleteLater();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QRect m_outer;
};

}  // namespace

OuterRect OuterRectInClientCoordinates(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QPoint origin = window->geometry().topLeft();  // the client area's, on the screen
    return {frame.left() - origin.x(), frame.top() - origin.y(), frame.left() + frame.width() - origin.x(),
            frame.top() + frame.height() - origin.y()};
}

void PlaceOuterFrame(QWidget* window, const QRect& outer)
{
    const QMargins margins = FrameMargins(window);
    Apply(window, outer, margins);
    if (margins.isNull())
        window->installEventFilter(new FramePlacementWatcher(window, outer));
}

}  // namespace platform
