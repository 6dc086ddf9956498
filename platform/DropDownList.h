#pragma once
// The drop-down list of the templates: a combo box that can't be edited. Its dropped list
// keeps the shown choice selected also while it is closed, which is how a screen reader
// learns the box's value, and holds no current item while it is closed, so no item of a
// hidden list says it has the focus.

#include <QComboBox>

namespace platform {

class CDropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit CDropDownList(QWidget* parent = nullptr);

    void hidePopup() override;

private:
    void SelectShownChoice();
};

}  // namespace platform
