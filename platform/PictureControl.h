#pragma once
// A static control that shows a picture stretched over its whole client area, without
// keeping its aspect ratio; without a picture it shows only its etched frame over what
// lies beneath. While it holds a picture it paints every pixel of itself, so repainting it
// never repaints the window behind it.

#include <QFrame>
#include <QImage>

namespace platform {

class CPictureControl : public QFrame {
    Q_OBJECT
public:
    explicit CPictureControl(QWidget* parent = nullptr);

    // Shows `picture` from the next paint on; a null picture leaves only the frame.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

    // The size in device pixels that fills the control without enlarging a picture.
    QSize PixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

}  // namespace platform
