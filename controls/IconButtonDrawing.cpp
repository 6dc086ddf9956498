// How the icon button paints itself: background (a fill or the parent's snapshot), the
// flat border, the icon and the caption.

#include "IconButton.h"

#include "platform/FocusFrame.h"

#include <QPainter>
#include <QStyle>

#include <vector>

namespace {

// The gap between an icon and the button's edge or its caption, and the icon's top above
// a caption.
constexpr int kIconGap = 3;

// Pixels of an icon that take part in its disabled, embossed look: the opaque ones that
// are not nearly white, as a monochrome conversion would keep them.
constexpr int kOpaque = 128;
constexpr int kNearlyWhite = 192;

// The desktop's colour for a role, one value whatever the button's state.
QColor SystemColour(const QPalette& palette, QPalette::ColorRole role)
{
    return palette.color(QPalette::Active, role);
}

// The icon's shape in one colour.
QImage Silhouette(const QImage& icon, QColor colour)
{
    QImage shape = icon.convertToFormat(QImage::Format_ARGB32);
    const QRgb ink = colour.rgb();
    for (int y = 0; y < shape.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < shape.width(); ++x) {
            const bool inked = qAlpha(row[x]) >= kOpaque && qGray(row[x]) < kNearlyWhite;
            row[x] = inked ? ink : 0;
        }
    }
    return shape;
}

// `at` moved onto the nearest corner of a device pixel: a picture drawn at its own density
// from there is copied pixel for pixel, where from a fraction of a pixel (a button placed
// at an odd pixel on a screen of 1.5) it would be resampled and blurred.
QPointF OnDevicePixel(const QPainter& painter, QPoint at)
{
    const QTransform toDevice = painter.deviceTransform();
    const QPointF device = toDevice.map(QPointF(at));
    return toDevice.inverted().map(QPointF(qRound(device.x()), qRound(device.y())));
}

}  // namespace

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The caption is drawn in the button's own font, that of its dialog.
    painter.setFont(font());
    DrawItem(painter, rect(), {isDown(), hasFocus(), !isEnabled()});
}

void CIconButton::DrawItem(QPainter& painter, const QRect& item, ItemState state)
{
    if (m_checkBoxMode)
        m_pressed = state.selected || m_check == 1;
    else
        m_pressed = state.selected || (m_menu.HasMenu() && m_menuShown);
    m_focused = state.focused;
    m_disabled = state.disabled;

    const QRect border = item;
    if (m_parentBackground)
        CopyParentBackground(painter);
    else
        PaintBackground(painter, border);
    if (m_pressed || m_hover)
        PaintBorder(painter, border);

    const QString caption = text();
    QRect captionRect = item;
    if (!m_icons[0].image.isNull())
        DrawIconImage(painter, !caption.isEmpty(), item, captionRect);
    if (!caption.isEmpty()) {
        if (m_pressed && !m_checkBoxMode)
            captionRect.translate(1, 1);
        DrawCaption(painter, caption, captionRect);
    }
    // The flat look alone would show the keyboard focus only as a fill, which the parent's
    // background replaces: the frame makes it visible on every button.
    if (m_focused)
        platform::DrawFocusFrame(painter, item, CaptionColour());
}

QColor CIconButton::CaptionColour() const
{
    return m_colours[(m_hover || m_pressed) ? HOT_TEXT : NORMAL_TEXT];
}

void CIconButton::DrawCaption(QPainter& painter, const QString& caption, QRect rect) const
{
    // "&" underlines the letter after it and is not shown itself; "&&" shows one "&".
    constexpr int kFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
    const QRect centring = rect;
    // Measured from the rectangle's top-left, then centred as a block of lines.
    QRect measured = painter.boundingRect(rect, kFlags, caption);
    measured.moveTopLeft(rect.topLeft());
    measured.translate((centring.width() - measured.width()) / 2,
                       (centring.height() - measured.height()) / 2);
    if (m_disabled) {
        painter.setPen(SystemColour(palette(), QPalette::Light));
        painter.drawText(measured.translated(1, 1), kFlags, caption);
        painter.setPen(SystemColour(palette(), QPalette::Dark));
        painter.drawText(measured, kFlags, caption);
        return;
    }
    painter.setPen(CaptionColour());
    painter.drawText(measured, kFlags, caption);
}

int CIconButton::PaintBackground(QPainter& painter, const QRect& rect)
{
    ColourSlot slot = NORMAL_BACK;
    if (m_hover || m_pressed)
        slot = HOT_BACK;
    else if (m_focused)
        slot = FOCUS_BACK;
    painter.fillRect(rect, m_colours[slot]);
    return 0;
}

int CIconButton::PaintBorder(QPainter& painter, const QRect& rect)
{
    const QColor light = SystemColour(palette(), QPalette::Light);
    const QColor dark = SystemColour(palette(), QPalette::Dark);
    const QColor topLeft = m_pressed ? dark : light;
    const QColor bottomRight = m_pressed ? light : dark;
    // Top and left stop one pixel short; right and bottom run the full length.
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    painter.fillRect(x, y, w - 1, 1, topLeft);
    painter.fillRect(x, y, 1, h - 1, topLeft);
    painter.fillRect(x + w - 1, y, 1, h, bottomRight);
    painter.fillRect(x, y + h - 1, w, 1, bottomRight);
    return 0;
}

void CIconButton::CopyParentBackground(QPainter& painter)
{
    QWidget* parent = parentWidget();
    if (m_snapshot.isNull() && parent)
        TakeSnapshots(*parent);
    if (!m_snapshot.isNull())
        painter.drawPixmap(m_snapshotAt, m_snapshot);
}

// The parent paints itself alone (no children) under this button, once. Its other buttons
// that show its background and have no snapshot yet get theirs from the same paint: their
// first paints come together, and each paint of the parent reads its background picture
// anew.
void CIconButton::TakeSnapshots(QWidget& parent)
{
    std::vector<CIconButton*> waiting{this};
    QRegion region(geometry());
    for (CIconButton* sibling : parent.findChildren<CIconButton*>(Qt::FindDirectChildrenOnly)) {
        if (sibling != this && sibling->m_parentBackground && sibling->m_snapshot.isNull()) {
            waiting.push_back(sibling);
            region += sibling->geometry();
        }
    }
    // The snapshot is made of the window's own device pixels, every one that a button
    // touches: at a fractional density a button's edge can cut a pixel, which Qt then
    // paints for neither the button nor the parent, and a copy on another grid would
    // resample the background.
    const qreal ratio = devicePixelRatioF();
    const QPointF inWindow = parent.mapTo(parent.window(), QPoint());
    const auto devicePixels = [&](const QRect& rect) {
        return QRectF((QPointF(rect.topLeft()) + inWindow) * ratio, QSizeF(rect.size()) * ratio)
            .toAlignedRect();
    };
    const QRect bounds = region.boundingRect();
    const QRect sharedPixels = devicePixels(bounds);
    QPixmap shared(sharedPixels.size());
    shared.setDevicePixelRatio(ratio);
    shared.fill(parent.palette().color(parent.backgroundRole()));
    {
        QPainter painter(&shared);
        painter.translate(QPointF(bounds.topLeft()) + inWindow - QPointF(sharedPixels.topLeft()) / ratio);
        parent.render(&painter, QPoint(), region, QWidget::DrawWindowBackground);
    }
    for (CIconButton* button : waiting) {
        const QRect pixels = devicePixels(button->geometry());
        button->m_snapshot = shared.copy(pixels.translated(-sharedPixels.topLeft()));
        button->m_snapshot.setDevicePixelRatio(ratio);
        button->m_snapshotAt =
            QPointF(pixels.topLeft()) / ratio - QPointF(button->geometry().topLeft()) - inWindow;
    }
}

void CIconButton::DrawIconImage(QPainter& painter, bool hasCaption, const QRect& item, QRect& caption)
{
    // The density of the pixels painted, whether a screen's or a picture's the button is
    // rendered into.
    const qreal density = painter.deviceTransform().m11();
    LoadIconsFor(density > 0 ? density : 1.0);
    const bool useHot = m_checkBoxMode ? m_pressed : (m_pressed || m_hover);
    const IconSlot& slot = (useHot || m_icons[1].image.isNull()) ? m_icons[0] : m_icons[1];
    const QRect icon = PlaceImage(hasCaption, item, caption, slot.size);
    if (!m_disabled) {
        painter.drawImage(OnDevicePixel(painter, icon.topLeft()), slot.image);
        return;
    }
    // Embossed: the shape in the highlight colour one pixel down and right, then in the
    // shadow colour at its place.
    painter.drawImage(OnDevicePixel(painter, icon.topLeft() + QPoint(1, 1)),
                      Silhouette(slot.image, SystemColour(palette(), QPalette::Light)));
    painter.drawImage(OnDevicePixel(painter, icon.topLeft()),
                      Silhouette(slot.image, SystemColour(palette(), QPalette::Dark)));
}

QRect CIconButton::PlaceImage(bool hasCaption, const QRect& item, QRect& caption, QSize icon) const
{
    const int w = icon.width(), h = icon.height();
    const int W = item.width(), H = item.height();
    QPoint at = item.topLeft();
    switch (m_placement) {
        case IMAGE_LEFT:
            if (hasCaption) {
                at.setX(item.left() + kIconGap);
                caption.setLeft(caption.left() + w + kIconGap);
            } else {
                at.setX(item.left() + (W - w) / 2);
            }
            at.setY(item.top() + (H - h) / 2);
            break;
        case IMAGE_ABOVE:
            at.setX(item.left() + (W - w) / 2);
            if (hasCaption) {
                at.setY(kIconGap);
                caption.setTop(caption.top() + h);
            } else {
                at.setY(item.top() + (H - h) / 2);
            }
            break;
        case IMAGE_RIGHT:
            if (hasCaption) {
                const QRect client = rect();
                // In edges past the last pixel, as the caption's right edge is measured.
                const int right = caption.left() + caption.width() - caption.left() - w - kIconGap;
                caption = QRect(kIconGap, caption.top(), right - kIconGap, caption.height());
                at.setX(client.left() + client.width() - w - kIconGap);
                at.setY(item.top() + (H - h) / 2);
            } else {
                // Centred across only: the icon stays at the top.
                at.setX(item.left() + (W - w) / 2);
            }
            break;
    }
    if (m_pressed && !m_checkBoxMode)
        at += QPoint(1, 1);
    return QRect(at, icon);
}
