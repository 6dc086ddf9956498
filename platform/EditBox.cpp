/*
 * Lets the base class handle each key first, then accepts Enter if asked, which keeps it from
 * reaching the dialog's keyPressEvent.
 */
#include "EditBox.h"

#include <QKeyEvent>

namespace platform {

CEditBox::CEditBox(bool keepsEnter, QWidget* parent) : QPlainTextEdit(parent), m_keepsEnter(keepsEnter) {}

void CEditBox::keyPressEvent(QKeyEvent* event)
{
    QPlainTextEdit::keyPressEvent(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_keepsEnter)
        event->accept();
}

}  // namespace platform
