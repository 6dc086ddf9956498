#pragma once
// A group of radio buttons as a dialog's keyboard user meets it: the group is one tab stop,
// which Tab reaches on its checked button, and the arrow keys move the focus and the check
// together within the group, from the last button round to the first and back.

#include <QButtonGroup>

class QAbstractButton;

namespace platform {

class CRadioGroup : public QButtonGroup {
    Q_OBJECT
public:
    explicit CRadioGroup(QObject* parent);

    // `tabStop`: the template makes this button a tab stop, and so the whole group.
    void AddRadio(QAbstractButton* radio, bool tabStop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Only the checked button (the first while none is) takes Tab; the others take the
    // focus from a click or an arrow key.
    void KeepTabStopOnChecked();
    // The next button of the group that can take the focus, `step` on in the group's order.
    QAbstractButton* Neighbour(QAbstractButton* from, int step) const;

    bool m_tabStop = false;
};

}  // namespace platform
