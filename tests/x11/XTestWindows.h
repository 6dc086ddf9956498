#pragma once
// Plain X windows made with a connection of the test's own, standing for other programs'
// windows, and the look at a window's state that the tests check.

// Xlib's macros (None, Bool, Status, ...) clash with Qt's headers: include this file last.

#include <QByteArray>
#include <QList>
#include <QString>

#include <X11/Xlib.h>

class CXTestDisplay {
public:
    CXTestDisplay() : m_display(XOpenDisplay(nullptr)) {}
    ~CXTestDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    CXTestDisplay(const CXTestDisplay&) = delete;
    CXTestDisplay& operator=(const CXTestDisplay&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    // A mapped top-level window whose title (_NET_WM_NAME, UTF-8) is `title`.
    Window CreateWindow(const QString& title)
    {
        const Window window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 200, 100, 0, 0, 0);
        const QByteArray utf8 = title.toUtf8();
        XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
        XMapWindow(m_display, window);
        XSync(m_display, False);
        return window;
    }

    void Unmap(unsigned long window)
    {
        XUnmapWindow(m_display, window);
        XSync(m_display, False);
    }

    void Destroy(unsigned long window)
    {
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
    }

    bool IsShown(unsigned long window)
    {
        XWindowAttributes attributes{};
        XSync(m_display, False);
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }

    // From now on, the client messages sent to the root window (requests to the window
    // manager) are seen by this connection too; what was seen before is forgotten.
    void WatchRoot()
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        m_activated.clear();
    }

    // Whether a request to activate `window` (_NET_ACTIVE_WINDOW) has reached the root
    // since WatchRoot.
    bool SawActivationOf(unsigned long window)
    {
        XSync(m_display, False);
        const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == active)
                m_activated.append(event.xclient.window);
        }
        return m_activated.contains(window);
    }

    // A client list on the root as a window manager keeps it, naming only `windows`; an
    // empty list takes the property away again.
    void SetClientList(const QList<unsigned long>& windows)
    {
        const Atom list = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
        if (windows.isEmpty()) {
            XDeleteProperty(m_display, DefaultRootWindow(m_display), list);
        } else {
            const QList<long> items(windows.begin(), windows.end());
            XChangeProperty(m_display, DefaultRootWindow(m_display), list, 33 /* XA_WINDOW */, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(items.constData()),
                            int(items.size()));
        }
        XSync(m_display, False);
    }

    // The root's children whose _NET_WM_NAME is `title`, whatever the client list says.
    QList<unsigned long> ChildrenTitled(const QString& title)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        QList<unsigned long> found;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return found;
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], name, 0, 1024, False, utf8, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr) {
                if (QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(items)) == title)
                    found.append(children[i]);
                XFree(data);
            }
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

private:
    Display* m_display;
    QList<unsigned long> m_activated;
};
