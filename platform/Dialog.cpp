#include "Dialog.h"

#include "DialogFont.h"
#include "MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

namespace platform {
namespace {

Qt::WindowFlags WindowFlags(unsigned styles)
{
    Qt::WindowFlags flags = HasStyle(styles, WS_APPWINDOW) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if (HasStyle(styles, WS_CAPTION))
        flags |= Qt::WindowTitleHint;
    if (HasStyle(styles, WS_SYSMENU))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (HasStyle(styles, WS_MINIMIZEBOX))
        flags |= Qt::WindowMinimizeButtonHint;
    if (HasStyle(styles, WS_MAXIMIZEBOX))
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

bool IsEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

CDialog::CDialog(const DialogTemplate* dialogTemplate, QWidget* parent)
    : QDialog(parent ? parent : MainWindow()),
      m_template(dialogTemplate)
{
    // Qt's dialog remembers the first push button it made default and gives the role back
    // to it whenever a focused push button loses the focus, so Enter on a list would press
    // that button. The role is put right after every move of the focus instead.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            KeepOnlyTemplateDefaults();
    });
}

int CDialog::DoModal()
{
    if (!m_template)
        return -1;
    CreateWindowFromTemplate();
    OnInitDialog();
    return exec();
}

void CDialog::CreateWindowFromTemplate()
{
    setWindowFlags(WindowFlags(m_template->styles));
    setWindowTitle(m_template->caption);
    setFont(DialogFontOf(m_template->font));
    const QSize size = DialogUnitsToPixels(m_template->size, m_template->font);
    if (HasStyle(m_template->styles, WS_SIZEBOX))
        resize(size);
    else
        setFixedSize(size);
    m_builder.Build(*m_template, this);
    ConnectButtons();
}

void CDialog::ConnectButtons()
{
    for (const ControlTemplate& control : m_template->controls) {
        const int id = control.id;
        // A choice made in a drop-down list, with the mouse or the keys, is a command too.
        if (auto* combo = qobject_cast<QComboBox*>(m_builder.control(id)))
            connect(combo, &QComboBox::activated, this, [this, id] { OnCommand(id); });
        auto* button = qobject_cast<QAbstractButton*>(m_builder.control(id));
        if (!button)
            continue;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        button->installEventFilter(this);
    }
}

bool CDialog::OnCommand(int id)
{
    switch (id) {
        case IDC_OK:
            accept();
            return true;
        case IDC_CANCEL:
            reject();
            return true;
        default:
            return false;
    }
}

bool CDialog::event(QEvent* event)
{
    if (event->type() == CCommandEvent::Type()) {
        OnCommand(static_cast<CCommandEvent*>(event)->Id());
        return true;
    }
    return QDialog::event(event);
}

void CDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (visible && m_template)
        KeepOnlyTemplateDefaults();
}

void CDialog::KeepOnlyTemplateDefaults()
{
    // Here only the template's default button is one, and a focused push button only while
    // it has the focus.
    if (!m_template)
        return;
    for (const ControlTemplate& control : m_template->controls) {
        auto* button = qobject_cast<QPushButton*>(m_builder.control(control.id));
        if (button && button->isDefault() && !button->hasFocus() &&
            !HasStyle(control.styles, CS_DEFPUSHBUTTON))
            button->setDefault(false);
    }
}

QPushButton* CDialog::TemplateDefaultButton() const
{
    if (!m_template)
        return nullptr;
    for (const ControlTemplate& control : m_template->controls) {
        if (HasStyle(control.styles, CS_DEFPUSHBUTTON))
            return qobject_cast<QPushButton*>(m_builder.control(control.id));
    }
    return nullptr;
}

// The repeats the keyboard sends while Enter stays down, 25 or so a second, each of which
// would be a press of its own, faster than a button's work may take. X sends each repeat
// as a release and a press at the same instant; a pair that reached the window late (held
// back while a still was awaited) is no longer told as a repeat, but keeps the instant.
bool CDialog::IsHeldEnter(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (!IsEnter(key))
        return false;
    // Events made up without an instant (0) are never paired.
    if (event.type() == QEvent::KeyRelease) {
        m_enterReleasedAt = key.timestamp() ? std::optional(key.timestamp()) : std::nullopt;
        return false;
    }
    return key.isAutoRepeat() || (m_enterReleasedAt && key.timestamp() == *m_enterReleasedAt);
}

bool CDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (qobject_cast<QAbstractButton*>(watched) && IsHeldEnter(*event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CDialog::keyReleaseEvent(QKeyEvent* event)
{
    IsHeldEnter(*event);
    QDialog::keyReleaseEvent(event);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    if (IsHeldEnter(*event)) {
        event->accept();
        return;
    }
    // Enter that no control took presses the template's default button where it is shown,
    // and otherwise ends the dialog as OK, as the original dialog manager does; a focused
    // push button takes Enter itself before it gets here.
    if (IsEnter(*event) && event->modifiers() == Qt::NoModifier) {
        QPushButton* byDefault = TemplateDefaultButton();
        if (byDefault && byDefault->isVisible()) {
            if (byDefault->isEnabled())
                byDefault->click();
        } else {
            OnCommand(IDC_OK);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace platform
