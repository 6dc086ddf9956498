#pragma once
// One running copy of the program per desktop session, whatever the window system: the
// first copy listens on a local socket in the user's runtime folder; a copy started later
// finds it there, hands over (the first copy shows and activates its window) and ends.
// On X11 a window with the program's title, of a copy that doesn't listen, still counts.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QSocketNotifier;
class QWidget;

namespace platform {

// What a starting copy brings for the window system to let the running copy's window
// come to the front: the launcher's tokens from the copy's environment.
struct ActivationRequest {
    QString xdgActivationToken;  // XDG_ACTIVATION_TOKEN (Wayland)
    QString startupId;           // DESKTOP_STARTUP_ID (X11), which carries the launch's time
};

class CSingleInstance : public QObject {
    Q_OBJECT

public:
    ~CSingleInstance() override;

    // Looks for a running copy of the program `name` in this session and, when there is
    // none, becomes the one later copies find. Copies started together take turns (a lock
    // beside the socket), so exactly one of them listens. A turn held longer than
    // `patienceMs` (its holder hangs) is waited for no longer. Under a platform without a
    // desktop session of its own (offscreen, as in tests) nothing is looked for.
    static std::unique_ptr<CSingleInstance> Claim(const QString& name, const QString& title,
                                                  int patienceMs = kDefaultPatienceMs);

    // Another copy was found and told to show itself: this copy is to end.
    bool FoundAnother() const { return m_foundAnother; }

    // The window shown and activated when a later copy hands over.
    void SetWindow(QWidget* window) { m_window = window; }

    // The socket's path for `name` in this session: in the runtime folder, one for each
    // Wayland display or, without one, each X display.
    static QString SocketPath(const QString& name);

    static constexpr int kDefaultPatienceMs = 20000;

private:
    CSingleInstance() = default;
    void Listen(const QString& path);
    void Accept();
    void Receive(const QByteArray& message);

    // A plain local socket, read through socket notifiers: Qt's own local server would
    // have every start load Qt Network and what it links (Kerberos, the proxy library).
    int m_listening = -1;
    QString m_path;                       // the socket's, removed again at the end
    QSocketNotifier* m_accept = nullptr;  // a child
    bool m_foundAnother = false;
    QPointer<QWidget> m_window;
};

// Shows `window` in its normal state and asks the window system to activate it (or the
// modal window above it), with the tokens a starting copy brought.
void ShowAndActivate(QWidget* window, const ActivationRequest& request);

}  // namespace platform
