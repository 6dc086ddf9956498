#pragma once
// The flat push button of the templates: a face with a one-pixel frame at rest, the caption
// centred, and the frame sunken with the caption one pixel on while it is pressed. The
// desktop style's own flat button shows no frame at all and looks like a label.

#include <QList>
#include <QPushButton>

class QAbstractButton;

namespace platform {

class CFlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit CFlatButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Buttons that each switch to one mode, made to tell a screen reader which mode is on: each
// is checkable, a click checks it and unchecks the others, and `on` starts checked. They
// look as before, and the arrow keys still move the focus as between push buttons.
void ShowModeButtons(const QList<QAbstractButton*>& buttons, QAbstractButton* on);

}  // namespace platform
