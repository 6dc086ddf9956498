#pragma once
// Plain X windows made with a connection of the test's own, standing for other programs'
// windows, and the look at a window's state that the tests check.

// Xlib's macros (None, Bool, Status, ...) clash with Qt's headers: include this file last.

#include <QByteArray>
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

private:
    Display* m_display;
};
