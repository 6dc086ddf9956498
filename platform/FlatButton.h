#pragma once
// The flat push button of the templates: a face with a one-pixel frame at rest, the caption
// centred, and the frame sunken with the caption one pixel on while it is pressed. The
// desktop style's own flat button shows no frame at all and looks like a label.

#include <QPushButton>

namespace platform {

class CFlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit CFlatButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform
