#include "DialogBuilder.h"

#include "ControlAccessibles.h"
#include "DropDownList.h"
#include "EditBox.h"
#include "FlatButton.h"
#include "ListView.h"
#include "ProgressBar.h"
#include "RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace platform {
namespace {

QWidget* CreatePushButton(const ControlTemplate& control, QWidget* parent)
{
    auto* button = HasStyle(control.styles, CS_FLAT) ? new CFlatButton(control.caption, parent)
                                                     : new QPushButton(control.caption, parent);
    button->setDefault(HasStyle(control.styles, CS_DEFPUSHBUTTON));
    return button;
}

QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent)
{
    auto* edit = new CEditBox(HasStyle(control.styles, CS_WANTRETURN), parent);
    edit->setReadOnly(HasStyle(control.styles, CS_READONLY));
    edit->setLineWrapMode(HasStyle(control.styles, CS_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                                   : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(HasStyle(control.styles, CS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAsNeeded);
    // The templates name no horizontal scroll bar: a long line is cut at the right edge
    // until the caret scrolls it into view.
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFrameShape(HasStyle(control.styles, CS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    edit->setPlainText(control.caption);
    return edit;
}

QWidget* CreateListView(const ControlTemplate& control, QWidget* parent)
{
    auto* list = new CListView(parent);
    list->setFrameShape(HasStyle(control.styles, CS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    return list;
}

QWidget* CreateStatic(const ControlTemplate& control, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    if (HasStyle(control.styles, CS_ETCHEDFRAME))
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
}

QWidget* CreateStaticText(const ControlTemplate& control, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Without this QLabel guesses the format, and a caption that looks like markup would be shown
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(control.caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// A drop-down list: the box itself is as high as its font makes it; the template's height
// is what the dropped list may take.
QWidget* CreateComboBox(const ControlTemplate&, QWidget* parent)
{
    return new CDropDownList(parent);
}

void PlaceComboBox(QComboBox* combo, const QRect& pixels)
{
    const int boxHeight = combo->sizeHint().height();
    combo->setGeometry(pixels.left(), pixels.top(), pixels.width(), boxHeight);
    // At least 1, as the next line divides by it.
    const int itemHeight = std::max(1, combo->fontMetrics().height());
    // The rows share what the template's height leaves below the box: 120 pixels with a box of 24
    // and rows of 16 give 96 / 16 = 6. A template height smaller than the box still gives one row.
    combo->setMaxVisibleItems(std::max(1, (pixels.height() - boxHeight) / itemHeight));
}

QWidget* CreateProgressBar(const ControlTemplate&, QWidget* parent)
{
    return new CProgressBar(parent);
}

}  // namespace

QWidget* CDialogBuilder::CreateControl(const ControlTemplate& control, QWidget* parent) const
{
    // The factory can replace a control of any kind. Its widget still goes through the rest of
    // Build, so what it sets itself for geometry, focus policy or visibility is overwritten there.
    if (m_factory) {
        if (QWidget* own = m_factory(control, parent))
            return own;
    }
    switch (control.kind) {
        case ControlKind::PushButton:
            return CreatePushButton(control, parent);
        case ControlKind::Edit:
            return CreateEdit(control, parent);
        case ControlKind::ListView:
            return CreateListView(control, parent);
        case ControlKind::StaticText:
            return CreateStaticText(control, parent);
        case ControlKind::StaticIcon: {
            auto* label = new QLabel(parent);
            // Without a loader, or with a null icon, the label stays empty but still exists under
            // its ID. An icon that lists no sizes is drawn at 32 by 32.
            const QIcon icon = m_iconLoader ? m_iconLoader(control.resource) : QIcon();
            if (!icon.isNull())
                label->setPixmap(icon.pixmap(icon.availableSizes().value(0, QSize(32, 32))));
            return label;
        }
        case ControlKind::ProgressBar:
            return CreateProgressBar(control, parent);
        case ControlKind::RadioButton:
            return new QRadioButton(control.caption, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(control.caption, parent);
        case ControlKind::ComboBox:
            return CreateComboBox(control, parent);
        // A plain static leaves the switch for the return at the end, so CreateControl has a
        // widget to give for this kind too.
        case ControlKind::Static:
            break;
    }
    return CreateStatic(control, parent);
}

void CDialogBuilder::Build(const DialogTemplate& dialogTemplate, QWidget* parent)
{
    InstallControlAccessibles();
    CRadioGroup* radioGroup = nullptr;
    QLabel* label = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, parent);
        // As in the original dialog manager, a group runs from one control that starts a
        // group to the next.
        if (HasStyle(control.styles, CS_GROUP))
            radioGroup = nullptr;
        widget->setObjectName(QString::number(control.id));
        const QRect pixels = DialogUnitsToPixels(control.position, dialogTemplate.font);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && control.kind == ControlKind::ComboBox)
            PlaceComboBox(combo, pixels);
        else
            widget->setGeometry(pixels);
        const bool takesFocus = HasStyle(control.styles, CS_TABSTOP);
        widget->setFocusPolicy(takesFocus ? Qt::StrongFocus : Qt::NoFocus);
        // A radio button's focus is its group's: the group decides which of them Tab reaches.
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (!radioGroup)
                radioGroup = new CRadioGroup(parent);
            radioGroup->AddRadio(radio, takesFocus);
        }
        widget->setVisible(HasStyle(control.styles, CS_VISIBLE));
        // As the dialog manager took it, a static text labels the control that follows it
        // when that one takes the focus: a screen reader names the control by it.
        if (label && takesFocus)
            label->setBuddy(widget);
        label = control.kind == ControlKind::StaticText ? qobject_cast<QLabel*>(widget) : nullptr;
        m_controls.insert(control.id, widget);
    }
}

}  // namespace platform
