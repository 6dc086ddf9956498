#pragma once
// A flat push button that paints itself: an icon beside or above its caption, colours that
// follow its state, optionally a copy of its parent's background under it, and optionally
// a popup menu shown below it on a click. Whatever it does with a click, the window's own
// handler for the button runs afterwards as for any button.

#include "BCMenu.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace platform {
struct ControlTemplate;
}

class CIconButton : public QPushButton {
    Q_OBJECT
public:
    enum Result { RESULT_OK = 0, RESULT_BAD_RESOURCE = 1, RESULT_BAD_INDEX = 3, RESULT_BAD_PLACEMENT = 4 };
    enum ImagePlacement : unsigned char { IMAGE_LEFT = 0, IMAGE_ABOVE = 1, IMAGE_RIGHT = 2 };
    enum ColourSlot : unsigned char { HOT_BACK, HOT_TEXT, NORMAL_BACK, NORMAL_TEXT, FOCUS_BACK, FOCUS_TEXT };
    static constexpr int kColourSlots = 6;
    // Given as the second icon: a grey copy of the first.
    struct AutoGrayIcon {};
    static constexpr AutoGrayIcon AUTO_GRAY_ICON{};
    // The longest link target kept, in bytes of UTF-8.
    static constexpr int kLinkTargetBytes = 259;
    // Button styles of the default-button protocol.
    enum ButtonStyle : unsigned { BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1 };

    explicit CIconButton(QWidget* parent = nullptr);
    ~CIconButton() override;

    // The button for a push button of a dialog template, bound as the template says.
    static CIconButton* FromTemplate(const platform::ControlTemplate& control, QWidget* parent);
    // Takes over the control's kind: a checkable button becomes a check-box-mode button
    // (its check state is then the icon button's own), the default button keeps the role.
    void PreSubclassWindow();

    // Icon resources; `normalId` 0 means no normal icon. A hot icon that can't be loaded
    // means no icon at all.
    int LoadIcons(int hotId, int normalId = 0);
    int LoadIcons(int hotId, AutoGrayIcon);
    // The button keeps the pictures; a null `normal` means no normal icon.
    int AssignIcons(const QImage& hot, const QImage& normal = QImage());
    int AssignIcons(const QImage& hot, AutoGrayIcon);

    int SetImagePlacement(unsigned char placement, bool repaint);
    int ResetColors(bool repaint);
    int SetStateColor(unsigned char index, QColor colour, bool repaint);
    // Only in check-box mode: checked when `state` is not 0.
    int SetChecked(int state, bool repaint);
    int IsChecked() const { return m_check; }
    // Paints a snapshot of the parent's background under the button; drops the snapshot
    // held so far, so the next paint takes a new one.
    void UseParentBackground(bool repaint);
    // Opened on a click when not empty (a file, folder or address); null or empty: none.
    int SetLinkTarget(const char* text);
    // Menu resource `menuId` (0 removes the menu): its first popup shows on a click, and a
    // command chosen from it is posted to `notifyWindow`.
    int AttachMenu(int menuId, QWidget* notifyWindow, bool xpStyle, int toolbarId, QSize toolbarImageSize,
                   QColor toolbarBackColour, bool repaint);

    // The menu buttons of a window as a desktop's menu bar: in an open menu, Left and Right
    // close it and open the menu of the button before or after it in `row`, round at the
    // ends. Buttons without a menu are passed over.
    static void ChainMenus(const QList<CIconButton*>& row);
    // Opens the menu as the keys do: a click, with the menu's first item highlighted.
    void OpenMenuFromKeyboard();

    // The check messages: 1 (checked) and 2 (indeterminate) check, anything else unchecks.
    int SetCheck(int state);
    int GetCheck() const { return IsChecked(); }
    // The default-button protocol: BS_DEFPUSHBUTTON makes the button its dialog's default
    // button, BS_PUSHBUTTON an ordinary one; other styles leave the role.
    void SetButtonStyle(unsigned style);

    bool IsHovered() const { return m_hover; }
    // The default flag is Qt's own default role, which the dialog moves with the focus.
    bool IsDefaultButton() const { return isDefault(); }
    bool IsCheckBoxMode() const { return m_checkBoxMode; }
    bool IsMenuShown() const { return m_menuShown; }
    // The popup while it is open, else null.
    QMenu* ShownMenu() const;
    bool HasMenu() const { return m_menu.HasMenu(); }
    unsigned char ImagePlacementValue() const { return m_placement; }
    QColor StateColor(int index) const { return m_colours.at(size_t(index)); }
    QSize IconSize(int slot) const { return m_icons.at(size_t(slot)).size; }
    QImage Icon(int slot) const { return m_icons.at(size_t(slot)).image; }
    QByteArray LinkTarget() const { return m_linkTarget; }

    // The grey of a pixel: 0.587 green + 0.114 blue + 0.299 red, cut to a byte.
    static unsigned char GrayValue(QRgb pixel);
    // A grey copy of `icon`: every pixel but pure black turned grey, the shape kept.
    static QImage MakeGrayIcon(const QImage& icon);

protected:
    // Fills the button's background by its state.
    virtual int PaintBackground(QPainter& painter, const QRect& rect);
    // A one-pixel frame on the rectangle's edge: sunken while pressed, raised otherwise.
    virtual int PaintBorder(QPainter& painter, const QRect& rect);

    // What a paint request says about the button.
    struct ItemState {
        bool selected = false;  // held down
        bool focused = false;
        bool disabled = false;
    };
    void DrawItem(QPainter& painter, const QRect& item, ItemState state);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct IconSlot {
        QImage image;
        QSize size;
    };

    void OnClicked();
    void ShowMenu();
    // In the open menu: Left or Right that asks for the neighbouring menu.
    bool StepsToNeighbour(const QMenu& popup, const QKeyEvent& key);
    CIconButton* MenuNeighbour(int step) const;
    // Tells a screen reader that the menu opened or closed.
    void TellMenuState();
    void OpenLinkTarget() const;
    void EndHover();
    void MoveFocusOn();
    QWidget* NextTabStop() const;
    void Repaint(bool repaint);
    void ReleaseImages();
    void DropSnapshot();
    void CopyParentBackground(QPainter& painter);
    void TakeSnapshots(QWidget& parent);
    void LoadIconsFor(qreal ratio);
    void DrawIconImage(QPainter& painter, bool hasCaption, const QRect& item, QRect& caption);
    QRect PlaceImage(bool hasCaption, const QRect& item, QRect& caption, QSize icon) const;
    void DrawCaption(QPainter& painter, const QString& caption, QRect rect) const;
    // The caption's colour in the button's present state (not disabled).
    QColor CaptionColour() const;

    bool m_hover = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_disabled = false;
    bool m_checkBoxMode = false;
    int m_check = 0;
    unsigned char m_placement = IMAGE_LEFT;
    bool m_parentBackground = false;
    std::array<QColor, kColourSlots> m_colours;
    std::array<IconSlot, 2> m_icons;  // the hot icon, then the normal icon
    // The resources the icons were loaded from; none (0) for pictures assigned as they are.
    struct IconSource {
        int hot = 0;
        int normal = 0;
        bool grey = false;  // the normal icon is a grey copy of the hot one
        qreal ratio = 1;    // the density they were loaded for
    } m_iconSource;
    BCMenu m_menu;
    QPointer<QWidget> m_menuNotify;
    bool m_menuShown = false;
    // The buttons whose menus Left and Right open from this one's.
    QPointer<CIconButton> m_previousMenu;
    QPointer<CIconButton> m_nextMenu;
    // Set while the open menu closes for its neighbour's (-1 the previous, +1 the next).
    int m_menuStep = 0;
    // The next menu shown opens with its first item highlighted.
    bool m_menuFromKeyboard = false;
    QByteArray m_linkTarget;
    QPixmap m_snapshot;    // the parent's background under the button; null: none taken
    QPointF m_snapshotAt;  // where it goes, in the button's pixels: at or left of and above 0, 0
};
