#pragma once
// Dialog templates as data: a window's caption, font and size and its controls with their
// kinds, styles, captions and positions in dialog units. The builder turns one into widgets.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace platform {

enum class ControlKind {
    PushButton,
    ListView,
    Edit,
    Static,  // frame or empty static control
    StaticText,
    StaticIcon,
    ProgressBar,
    RadioButton,  // automatic: checking one unchecks the others of its group
    CheckBox,     // automatic: a click turns it on or off
    ComboBox,     // drop-down list: its height in the template is the dropped list's
};

// Styles a control can carry; only those the program's templates use.
enum ControlStyle : unsigned {
    CS_VISIBLE = 1u << 0,
    CS_TABSTOP = 1u << 1,
    CS_BORDER = 1u << 2,
    CS_FLAT = 1u << 3,       // flat push button
    CS_OWNERDRAW = 1u << 4,  // push button that paints itself (icon button)
    CS_DEFPUSHBUTTON = 1u << 5,
    CS_MULTILINE = 1u << 6,
    CS_READONLY = 1u << 7,
    CS_VSCROLL = 1u << 8,
    CS_AUTOHSCROLL = 1u << 9,  // lines don't wrap
    CS_AUTOVSCROLL = 1u << 10,
    CS_WANTRETURN = 1u << 11,  // the edit box keeps the Enter key
    CS_ETCHEDFRAME = 1u << 12,
    CS_SMOOTH = 1u << 13,
    CS_ICONVIEW = 1u << 14,
    CS_NOPREFIX = 1u << 15,
    CS_GROUP = 1u << 16,  // starts a group of radio buttons, which runs to the next start
};

// Styles of the window itself.
enum WindowStyle : unsigned {
    WS_CAPTION = 1u << 0,
    WS_SYSMENU = 1u << 1,
    WS_SIZEBOX = 1u << 2,
    WS_MINIMIZEBOX = 1u << 3,
    WS_MAXIMIZEBOX = 1u << 4,
    WS_MODALFRAME = 1u << 5,
    WS_APPWINDOW = 1u << 6,  // shown on the taskbar as an application window
};

constexpr bool HasStyle(unsigned styles, unsigned style)
{
    return (styles & style) != 0;
}

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    unsigned styles = 0;
    QString caption;
    QRect position;    // dialog units: left, top, width, height
    int resource = 0;  // the icon a StaticIcon shows
};

struct DialogFont {
    QStringList families;  // asked for in this order
    int pointSize = 9;
    QSize baseUnits;  // the font's average character cell at 96 dpi, in pixels
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    DialogFont font;
    QSize size;  // client area, dialog units
    unsigned styles = 0;
    QList<ControlTemplate> controls;  // template order, which is the tab order
};

// "宋体" 9 pt and "System" 10, the two fonts the program's templates use.
DialogFont SongTi9();
DialogFont System10();

// Dialog units to pixels, each value on its own, rounded half away from zero as the
// original dialog manager does.
int DialogUnitsToPixelsX(int units, const DialogFont& font);
int DialogUnitsToPixelsY(int units, const DialogFont& font);
QRect DialogUnitsToPixels(const QRect& units, const DialogFont& font);
QSize DialogUnitsToPixels(const QSize& units, const DialogFont& font);

// A control's caption as a screen reader says it: without the "&" that marks its
// underlined letter ("&&" says one "&").
QString SpokenCaption(QString caption);

}  // namespace platform
