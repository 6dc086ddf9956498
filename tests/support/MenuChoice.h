#pragma once
// Chooses an item of a menu button's popup as a user does with the mouse: a click on the
// button opens the popup, a click on the item chooses it.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

// Clicks `text` in the popup `button` opens; false (the popup closed again) when it has no
// such item. The chosen command is posted to its window: process events to have it run.
inline bool ChooseMenuItem(QWidget* button, const QString& text)
{
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        for (QAction* action : popup->actions()) {
            if (action->text() == text) {
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
                chosen = true;
                return;
            }
        }
        popup->close();
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    return chosen;
}
