/*
 * Copies a radio group's choice between an int and its buttons, using one button list for both
 * directions so an index means the same place in each.
 */
#include "DataExchange.h"

#include "Dialog.h"

#include <QAbstractButton>
#include <QList>

namespace platform {
namespace {

QList<QAbstractButton*> RadioGroup(const CDialog& dialog, int firstId)
{
    QList<QAbstractButton*> group;
    const DialogTemplate* t = dialog.Template();
    if (!t)
        return group;
    bool inGroup = false;
    for (const ControlTemplate& control : t->controls) {
        // The first control joins whatever its kind. With radios 10, 11 and 12, where 12 has
        // CS_GROUP, firstId 10 gives 10 and 11.
        if (control.id == firstId)
            inGroup = true;
        else if (inGroup && (HasStyle(control.styles, CS_GROUP) || control.kind != ControlKind::RadioButton))
            break;
        // A control that isn't a button adds a null, which keeps its place so the later indexes
        // still match the template.
        if (inGroup)
            group.append(dialog.control<QAbstractButton>(control.id));
    }
    return group;
}

}  // namespace

void DDX_Radio(const CDialog& dialog, Exchange direction, int firstId, int& index)
{
    const QList<QAbstractButton*> group = RadioGroup(dialog, firstId);
    if (direction == Exchange::Load) {
        for (qsizetype i = 0; i < group.size(); ++i) {
            if (group[i])
                group[i]->setChecked(i == index);
        }
        return;
    }
    index = -1;
    for (qsizetype i = 0; i < group.size(); ++i) {
        if (group[i] && group[i]->isChecked()) {
            index = static_cast<int>(i);
            return;
        }
    }
}

}  // namespace platform
