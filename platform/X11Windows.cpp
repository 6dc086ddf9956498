#include "X11Windows.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <climits>
#include <iterator>
#include <memory>

namespace platform {
namespace {

// Closes only a connection of its own, never Qt's.
struct DisplayCloser {
    bool owned = true;
    void operator()(Display* display) const
    {
        if (owned)
            XCloseDisplay(display);
    }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct XFreer {
    void operator()(void* data) const { XFree(data); }
};
template <typename T>
using XData = std::unique_ptr<T, XFreer>;

// Windows of other clients may vanish while we look at them; Xlib's default handler would
// end the process for that.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Xlib's error handler belongs to the whole process, not to one display, so it is replaced only
// for a scope and the previous one put back.
class ScopedErrorHandler {
public:
    ScopedErrorHandler() : m_previous(XSetErrorHandler(IgnoreXError)) {}
    ~ScopedErrorHandler() { XSetErrorHandler(m_previous); }
    ScopedErrorHandler(const ScopedErrorHandler&) = delete;
    ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

private:
    XErrorHandler m_previous;
};

// Only a program that itself runs on X looks at the X display: under another platform
// (the offscreen one of the tests, say) there is nothing of its own to find there. Qt's own
// connection serves where Qt has one: a second connection would cost its set-up, a good
// part of the look for a running copy at every start.
DisplayHandle OpenDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (Display* shared = x11 ? x11->display() : nullptr)
        return DisplayHandle(shared, DisplayCloser{false});
    return DisplayHandle(XOpenDisplay(nullptr));
}

// The property's items, or nothing when the window doesn't have it with that type.
template <typename Item>
QList<Item> ReadProperty(Display* display, Window window, Atom property, Atom type, int format)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // LONG_MAX asks for the whole property at once, so no second read follows. The count is in
    // items, not bytes: three windows in format 32 give 3, though they take 24 bytes where a long
    // has 8.
    const int status = XGetWindowProperty(display, window, property, 0, LONG_MAX, False, type, &actualType,
                                          &actualFormat, &count, &remaining, &raw);
    XData<unsigned char> data(raw);
    // A property of another type still answers Success, with its real type but no data, hence the
    // type check.
    if (status != Success || actualType != type || actualFormat != format || !data)
        return {};
    const auto* items = reinterpret_cast<const Item*>(data.get());
    return QList<Item>(items, items + count);
}

// The atoms of the look for a window by its title, asked for in one round trip: each is
// one more wait for the X server at every start.
struct TitleAtoms {
    Atom clientList = None;
    Atom netWmName = None;
    Atom utf8 = None;
};

TitleAtoms InternTitleAtoms(Display* display)
{
    char* names[] = {const_cast<char*>("_NET_CLIENT_LIST"), const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING")};
    Atom atoms[std::size(names)] = {};
    if (!XInternAtoms(display, names, int(std::size(names)), False, atoms))
        return {};
    return {atoms[0], atoms[1], atoms[2]};
}

QList<Window> TopLevelWindows(Display* display, const TitleAtoms& atoms)
{
    const Window root = DefaultRootWindow(display);
    // Format-32 properties come back as arrays of long, whatever the platform.
    const QList<long> clients = ReadProperty<long>(display, root, atoms.clientList, XA_WINDOW, 32);
    if (!clients.isEmpty())
        return QList<Window>(clients.begin(), clients.end());

    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return {};
    XData<Window> owned(children);
    return QList<Window>(children, children + count);
}

QString WindowTitle(Display* display, Window window, const TitleAtoms& atoms)
{
    const QList<char> name = ReadProperty<char>(display, window, atoms.netWmName, atoms.utf8, 8);
    if (!name.isEmpty())
        return QString::fromUtf8(name.constData(), name.size());

    XTextProperty property{};
    if (!XGetWMName(display, window, &property))
        return {};
    XData<unsigned char> value(property.value);
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) < Success || count < 1 || !list)
        return {};
    const QString title = QString::fromUtf8(list[0]);
    XFreeStringList(list);
    return title;
}

// Asks the window manager, as the desktop standard says, to take a window out of its
// minimised ("hidden") state.
void ClearHiddenState(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    constexpr long kRemove = 0;
    constexpr long kSourceApplication = 1;
    event.xclient.data.l[0] = kRemove;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_HIDDEN", False));
    event.xclient.data.l[3] = kSourceApplication;
    // Sent to the root window with these masks, the event reaches the window manager, which
    // listens for them there.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

}  // namespace

QList<NativeWindowId> FindTopLevelWindows(const QString& title)
{
    const DisplayHandle display = OpenDisplay();
    if (!display)
        return {};
    const ScopedErrorHandler ignoreErrors;
    QList<NativeWindowId> found;
    const TitleAtoms atoms = InternTitleAtoms(display.get());
    for (Window window : TopLevelWindows(display.get(), atoms)) {
        if (WindowTitle(display.get(), window, atoms) == title)
            found.append(window);
    }
    return found;
}

std::optional<NativeWindowId> FindTopLevelWindow(const QString& title)
{
    const QList<NativeWindowId> windows = FindTopLevelWindows(title);
    if (windows.isEmpty())
        return std::nullopt;
    return windows.constFirst();
}

namespace {

// The display, when there is one and `window` is still on it, with the window's attributes.
DisplayHandle OpenDisplayOf(NativeWindowId window, XWindowAttributes& attributes)
{
    DisplayHandle display = OpenDisplay();
    // A failed query also raises an X error, so callers must have ScopedErrorHandler in place
    // before this.
    if (display && !XGetWindowAttributes(display.get(), window, &attributes))
        display.reset();
    return display;
}

bool HasWindowManager(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    return !ReadProperty<long>(display, DefaultRootWindow(display), check, XA_WINDOW, 32).isEmpty();
}

}  // namespace

bool ShowWindowNormal(NativeWindowId window)
{
    // Declared before the display, so it is destroyed after it and still covers errors that arrive
    // as the connection closes.
    const ScopedErrorHandler ignoreErrors;
    XWindowAttributes attributes{};
    const DisplayHandle display = OpenDisplayOf(window, attributes);
    if (!display)
        return false;
    // Mapping a minimised (iconic) or withdrawn window makes it normal again.
    XMapWindow(display.get(), window);
    ClearHiddenState(display.get(), window);
    // Waits until the server has handled the requests, so their errors come in while they are
    // ignored.
    XSync(display.get(), False);
    return true;
}

bool ActivateWindow(NativeWindowId window, unsigned long launchTime)
{
    const ScopedErrorHandler ignoreErrors;
    XWindowAttributes attributes{};
    const DisplayHandle display = OpenDisplayOf(window, attributes);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    constexpr long kSourceApplication = 1;
    constexpr long kSourcePager = 2;
    // With a launch time of 5000 the message says source 1 and time 5000; with 0 it says source 2
    // and CurrentTime.
    event.xclient.data.l[0] = launchTime != 0 ? kSourceApplication : kSourcePager;
    event.xclient.data.l[1] = static_cast<long>(launchTime != 0 ? launchTime : CurrentTime);
    XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    if (!HasWindowManager(display.get())) {
        XRaiseWindow(display.get(), window);
        // Focusing a window that isn't viewable is an X error (BadMatch). The state is the one
        // read when the display was opened, so the window must be mapped before this function is
        // called to get the focus here.
        if (attributes.map_state == IsViewable)
            XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    }
    XSync(display.get(), False);
    return true;
}

}  // namespace platform
