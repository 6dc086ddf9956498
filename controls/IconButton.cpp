#include "IconButton.h"

#include "IconButtonAccessible.h"

#include "platform/DialogTemplate.h"
#include "res/Resources.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

CIconButton::CIconButton(QWidget* parent) : QPushButton(parent)
{
    // Qt's own account of a push button knows nothing of the menu or the check-box mode.
    static const bool described = (QAccessible::installFactory(&CIconButtonAccessible::Factory), true);
    Q_UNUSED(described);
    // Moves arrive without a mouse button held, so hover tracking sees the cursor come on.
    setMouseTracking(true);
    // Connected before any window connects its handler, so the button's own click handling
    // (check state, menu, link) always runs first.
    connect(this, &QAbstractButton::clicked, this, &CIconButton::OnClicked);
    ResetColors(false);
}

CIconButton::~CIconButton()
{
    ReleaseImages();
    m_menu.DestroyMenu();
    DropSnapshot();
}

CIconButton* CIconButton::FromTemplate(const platform::ControlTemplate& control, QWidget* parent)
{
    auto* button = new CIconButton(parent);
    button->setText(control.caption);
    button->setDefault(platform::HasStyle(control.styles, platform::CS_DEFPUSHBUTTON));
    button->PreSubclassWindow();
    return button;
}

void CIconButton::PreSubclassWindow()
{
    if (isCheckable()) {
        m_checkBoxMode = true;
        m_check = isChecked() ? 1 : 0;
        // The check state is the button's own from now on; Qt's would flip a second time.
        setCheckable(false);
    }
}

int CIconButton::LoadIcons(int hotId, int normalId)
{
    const QImage hot = res::LoadIconImage(hotId, devicePixelRatioF());
    const QImage normal = normalId ? res::LoadIconImage(normalId & 0xFFFF, devicePixelRatioF()) : QImage();
    const int result = AssignIcons(hot, normal);
    if (!hot.isNull())
        m_iconSource = {hotId, normalId & 0xFFFF, false, devicePixelRatioF()};
    return result;
}

int CIconButton::LoadIcons(int hotId, AutoGrayIcon)
{
    const QImage hot = res::LoadIconImage(hotId, devicePixelRatioF());
    const int result = AssignIcons(hot, AUTO_GRAY_ICON);
    if (!hot.isNull() && result == RESULT_OK)
        m_iconSource = {hotId, 0, true, devicePixelRatioF()};
    return result;
}

void CIconButton::LoadIconsFor(qreal ratio)
{
    // The resources' icons are drawn for the density of the screen the button is on, and
    // again when it comes onto one of another density.
    if (!m_iconSource.hot || qFuzzyCompare(m_iconSource.ratio, ratio))
        return;
    m_iconSource.ratio = ratio;
    const QImage hot = res::LoadIconImage(m_iconSource.hot, ratio);
    QImage normal;
    if (m_iconSource.grey)
        normal = MakeGrayIcon(hot);
    else if (m_iconSource.normal)
        normal = res::LoadIconImage(m_iconSource.normal, ratio);
    if (hot.isNull())
        return;
    m_icons[0].image = hot;
    if (!m_icons[1].image.isNull() && !normal.isNull())
        m_icons[1].image = normal;
}

int CIconButton::AssignIcons(const QImage& hot, const QImage& normal)
{
    ReleaseImages();
    if (hot.isNull()) {
        Repaint(true);
        return RESULT_OK;
    }
    // A picture always knows its own size here, so no icon is refused once it exists. The
    // size is the one it covers on the screen, whatever the density of its pixels.
    m_icons[0] = {hot, hot.deviceIndependentSize().toSize()};
    if (!normal.isNull())
        m_icons[1] = {normal, normal.deviceIndependentSize().toSize()};
    Repaint(true);
    return RESULT_OK;
}

int CIconButton::AssignIcons(const QImage& hot, AutoGrayIcon)
{
    if (hot.isNull())
        return AssignIcons(hot);
    const QImage grey = MakeGrayIcon(hot);
    if (grey.isNull()) {
        ReleaseImages();
        return RESULT_BAD_RESOURCE;
    }
    return AssignIcons(hot, grey);
}

void CIconButton::ReleaseImages()
{
    m_icons = {};
    m_iconSource = {};
}

unsigned char CIconButton::GrayValue(QRgb pixel)
{
    const double grey = 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel) + 0.299 * qRed(pixel);
    return static_cast<unsigned char>(grey);
}

QImage CIconButton::MakeGrayIcon(const QImage& icon)
{
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    if (grey.isNull())
        return {};
    for (int y = 0; y < grey.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Pure black stays black, wherever the icon is opaque or not.
            if ((row[x] & RGB_MASK) == 0)
                continue;
            const int g = GrayValue(row[x]);
            row[x] = qRgba(g, g, g, qAlpha(row[x]));
        }
    }
    return grey;
}

int CIconButton::SetImagePlacement(unsigned char placement, bool repaint)
{
    if (placement > IMAGE_RIGHT)
        return RESULT_BAD_PLACEMENT;
    m_placement = placement;
    Repaint(repaint);
    return RESULT_OK;
}

int CIconButton::ResetColors(bool repaint)
{
    // Read once: a later change of the desktop's colours doesn't reach the slots.
    const QPalette colours = palette();
    const QColor face = colours.color(QPalette::Button);
    const QColor text = colours.color(QPalette::ButtonText);
    m_colours = {face, text, face, text, face, text};
    Repaint(repaint);
    return RESULT_OK;
}

int CIconButton::SetStateColor(unsigned char index, QColor colour, bool repaint)
{
    if (index >= kColourSlots)
        return RESULT_BAD_INDEX;
    m_colours[index] = colour;
    Repaint(repaint);
    return RESULT_OK;
}

int CIconButton::SetChecked(int state, bool repaint)
{
    if (m_checkBoxMode) {
        m_check = state ? 1 : 0;
        Repaint(repaint);
    }
    return RESULT_OK;
}

int CIconButton::SetCheck(int state)
{
    constexpr int kChecked = 1;
    constexpr int kIndeterminate = 2;
    SetChecked(state == kChecked || state == kIndeterminate ? 1 : 0, true);
    return 0;
}

void CIconButton::SetButtonStyle(unsigned style)
{
    constexpr unsigned kTypeBits = 0x1F;
    if ((style & kTypeBits) == BS_DEFPUSHBUTTON)
        setDefault(true);
    else if ((style & kTypeBits) == BS_PUSHBUTTON)
        setDefault(false);
}

void CIconButton::UseParentBackground(bool repaint)
{
    m_parentBackground = true;
    DropSnapshot();
    Repaint(repaint);
}

void CIconButton::DropSnapshot()
{
    m_snapshot = QPixmap();
}

int CIconButton::SetLinkTarget(const char* text)
{
    m_linkTarget.clear();
    if (text) {
        QByteArray target(text);
        if (target.size() > kLinkTargetBytes) {
            target.truncate(kLinkTargetBytes);
            // Never keep half a character: back off to the start of the one that was cut.
            qsizetype end = target.size();
            while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                --end;
            target.truncate(end);
        }
        m_linkTarget = target;
    }
    return RESULT_OK;
}

int CIconButton::AttachMenu(int menuId, QWidget* notifyWindow, bool xpStyle, int toolbarId,
                            QSize toolbarImageSize, QColor toolbarBackColour, bool repaint)
{
    if (m_menu.HasMenu()) {
        m_menu.DestroyMenu();
        m_menuNotify = nullptr;
        m_menuShown = false;
    }
    if (menuId) {
        BCMenu::SetMenuDrawMode(xpStyle);
        if (!m_menu.LoadMenu(menuId))
            return RESULT_BAD_RESOURCE;
        if (toolbarId) {
            m_menu.SetBitmapBackground(toolbarBackColour);
            m_menu.SetIconSize(toolbarImageSize);
            if (!m_menu.LoadToolbar(toolbarId)) {
                m_menu.DestroyMenu();
                return RESULT_BAD_RESOURCE;
            }
        }
        m_menuNotify = notifyWindow;
    }
    Repaint(repaint);
    return RESULT_OK;
}

void CIconButton::Repaint(bool repaint)
{
    if (repaint)
        update();
}

void CIconButton::OnClicked()
{
    setFocus(Qt::MouseFocusReason);
    if (m_checkBoxMode) {
        m_check = m_check ? 0 : 1;
        update();
    } else if (m_menu.HasMenu()) {
        ShowMenu();
    } else if (!m_linkTarget.isEmpty()) {
        OpenLinkTarget();
    }
}

void CIconButton::OpenLinkTarget() const
{
    // Fails silently, as the shell would without its error box.
    QDesktopServices::openUrl(
        QUrl::fromUserInput(QString::fromUtf8(m_linkTarget), QString(), QUrl::AssumeLocalFile));
}

void CIconButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    const QWidget* under = QApplication::widgetAt(event->globalPosition().toPoint());
    // A drag that began elsewhere doesn't light the button up.
    if ((event->buttons() & Qt::LeftButton) && !m_hover)
        return;
    if (under == this) {
        if (m_hover)
            return;
        m_hover = true;
        update();
        return;
    }
    EndHover();
}

void CIconButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like the first: two clicks.
    mousePressEvent(event);
}

void CIconButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    EndHover();
}

void CIconButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    EndHover();
}

void CIconButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
        case QEvent::ActivationChange:
            if (!isActiveWindow())
                EndHover();
            break;
        case QEvent::EnabledChange:
            // Only the button's own disabling; a disabled parent leaves the focus alone.
            if (testAttribute(Qt::WA_ForceDisabled)) {
                MoveFocusOn();
                EndHover();
            }
            break;
        case QEvent::PaletteChange:
            // The desktop's colours changed: take the parent's background anew.
            DropSnapshot();
            break;
        default:
            break;
    }
}

bool CIconButton::event(QEvent* event)
{
    switch (event->type()) {
        case QEvent::Polish: {
            const bool handled = QPushButton::event(event);
            // The style's own hover repaints would double the button's: it repaints itself
            // when the hover changes, once.
            setAttribute(Qt::WA_Hover, false);
            // Every pixel is painted (a fill or the snapshot), so the parent is never painted
            // under the button again once its snapshot is taken. Set after the style's
            // polish, which would take it back.
            setAttribute(Qt::WA_OpaquePaintEvent);
            return handled;
        }
        case QEvent::WindowBlocked:
        case QEvent::UngrabMouse:
            // A modal window or a popup took the mouse away: the cancel mode.
            EndHover();
            break;
        default:
            break;
    }
    return QPushButton::event(event);
}

void CIconButton::MoveFocusOn()
{
    // Whichever control had the focus, it goes to the next tab stop after this button among
    // its parent's controls, or to the parent itself when there is none.
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    if (QWidget* next = NextTabStop())
        next->setFocus(Qt::TabFocusReason);
    else
        parent->setFocus(Qt::TabFocusReason);
}

QWidget* CIconButton::NextTabStop() const
{
    const QWidget* parent = parentWidget();
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        const bool tabStop = (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(parent);
        if (tabStop && parent->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

void CIconButton::EndHover()
{
    if (!m_hover)
        return;
    m_hover = false;
    update();
}
