#include "RadioGroup.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace platform {
namespace {

bool IsArrow(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Down || key.key() == Qt::Key_Right || key.key() == Qt::Key_Up ||
           key.key() == Qt::Key_Left;
}

bool HasModifiers(const QKeyEvent& key)
{
    return key.modifiers() & ~Qt::KeypadModifier;
}

// +1 for the keys that go on to the next button, -1 for those that go back, 0 for others.
int ArrowStep(const QKeyEvent& key)
{
    if (HasModifiers(key))
        return 0;
    switch (key.key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            return 1;
        case Qt::Key_Up:
        case Qt::Key_Left:
            return -1;
        default:
            return 0;
    }
}

}  // namespace

CRadioGroup::CRadioGroup(QObject* parent) : QButtonGroup(parent)
{
    connect(this, &QButtonGroup::buttonToggled, this, [this] { KeepTabStopOnChecked(); });
}

void CRadioGroup::AddRadio(QAbstractButton* radio, bool tabStop)
{
    addButton(radio);
    radio->installEventFilter(this);
    m_tabStop = m_tabStop || tabStop;
    // Needed here too: adding a button toggles nothing, so the signal wouldn't set its policy.
    KeepTabStopOnChecked();
}

void CRadioGroup::KeepTabStopOnChecked()
{
    const QList<QAbstractButton*> radios = buttons();
    if (radios.isEmpty())
        return;
    QAbstractButton* stop = checkedButton() ? checkedButton() : radios.first();
    for (QAbstractButton* radio : radios) {
        if (!m_tabStop)
            radio->setFocusPolicy(Qt::NoFocus);
        else
            radio->setFocusPolicy(radio == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

QAbstractButton* CRadioGroup::Neighbour(QAbstractButton* from, int step) const
{
    const QList<QAbstractButton*> radios = buttons();
    const auto count = radios.size();
    const auto start = radios.indexOf(from);
    for (qsizetype i = 1; i < count; ++i) {
        // Adding count keeps the index from going negative: of three buttons, one step back from 0
        // gives -1, then 2.
        QAbstractButton* radio = radios.at(((start + step * i) % count + count) % count);
        if (radio->isEnabled() && !radio->isHidden())
            return radio;
    }
    return nullptr;
}

bool CRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QButtonGroup::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Ctrl or Alt with an arrow is no step in the group: Qt's button would still move the
    // focus (without the check), so the key stops here and both stay.
    if (IsArrow(key) && HasModifiers(key))
        return true;
    const int step = ArrowStep(key);
    auto* radio = qobject_cast<QAbstractButton*>(watched);
    if (!step || !radio)
        return false;
    // As in every desktop's dialogs, an arrow checks the button it moves to, which tells
    // its click as a mouse click would.
    if (QAbstractButton* next = Neighbour(radio, step)) {
        next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        next->click();
    }
    return true;
}

}  // namespace platform
