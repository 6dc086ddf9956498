#include "SingleInstance.h"

#include "X11Windows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

const QLatin1String kXcb("xcb");
const QLatin1String kWayland("wayland");
constexpr int kLockPollMs = 5;
// A running copy takes a connection at once (the kernel queues it before the copy's loop
// runs), so these only bound a copy that has stopped answering.
constexpr int kConnectMs = 2000;
constexpr int kWriteMs = 2000;
constexpr qsizetype kMessageLimit = 4096;  // a request is two short tokens
const QByteArray kMagic("digital-scanner activate 1\n");
constexpr qsizetype kRequestLines = 3;  // the magic line, then the request's two

bool HasSessionOfItsOwn()
{
    const QString platform = QGuiApplication::platformName();
    return platform == kXcb || platform == kWayland;
}

// The copies of one desktop session meet on one name: a Wayland session's display (which
// its XWayland copies see too), else the X display.
QString SessionKey()
{
    QString key = qEnvironmentVariable("WAYLAND_DISPLAY");
    key = key.isEmpty() ? QStringLiteral("display") + qEnvironmentVariable("DISPLAY")
                        : QStringLiteral("wayland") + key;
    for (QChar& c : key)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return key;
}

// The user's runtime folder (XDG_RUNTIME_DIR; Qt makes a private one under the temporary
// folder when it is unset), else the temporary folder under a name of the user's own.
QString RuntimeFolder(QString* prefix)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    *prefix = QStringLiteral("uid%1-").arg(::getuid());
    return QDir::tempPath();
}

// Serialises the look for a running copy and the start of listening among copies started
// together. Let go of when it goes out of scope.
class CTurn {
public:
    CTurn(const QString& path, int patienceMs)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (waited.elapsed() >= patienceMs) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::msleep(kLockPollMs);
        }
    }
    ~CTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // closing lets go of the lock
    }
    CTurn(const CTurn&) = delete;
    CTurn& operator=(const CTurn&) = delete;

private:
    int m_fd = -1;
};

// The request as this copy's environment gives it, and as it travels over the socket.
ActivationRequest ActivationRequestOfThisCopy()
{
    return {qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), qEnvironmentVariable("DESKTOP_STARTUP_ID")};
}

QByteArray EncodeActivationRequest(const ActivationRequest& request)
{
    // Tokens are printable; a line break in one would only cut it short.
    const auto line = [](const QString& value) { return value.toUtf8().replace('\n', ' ') + '\n'; };
    return line(request.xdgActivationToken) + line(request.startupId);
}

ActivationRequest DecodeActivationRequest(const QByteArray& message)
{
    const QList<QByteArray> lines = message.split('\n');
    ActivationRequest request;
    if (lines.size() > 0)
        request.xdgActivationToken = QString::fromUtf8(lines[0]);
    if (lines.size() > 1)
        request.startupId = QString::fromUtf8(lines[1]);
    return request;
}

enum class Peer { Told, None, Unsure };

// Tells the copy listening at `path` to show itself.
Peer TellRunningCopy(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kConnectMs)) {
        // A copy is there but doesn't take the connection in time (it is stuck, or its queue
        // is full). Anything else (no socket, one left by a copy that ended without removing
        // it, one this user can't reach) is nobody: this copy then runs, rather than never.
        const auto error = socket.error();
        return error == QLocalSocket::SocketTimeoutError || error == QLocalSocket::SocketResourceError
                   ? Peer::Unsure
                   : Peer::None;
    }
    socket.write(kMagic + EncodeActivationRequest(ActivationRequestOfThisCopy()));
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWriteMs)) {
    }
    socket.disconnectFromServer();
    return Peer::Told;
}

// The launch time that DESKTOP_STARTUP_ID carries ("…_TIME1234"), for the window manager's
// focus-stealing rule; 0 when there is none.
unsigned long StartupTime(const QString& startupId)
{
    static const QRegularExpression time(QStringLiteral("_TIME(\\d+)$"));
    const QRegularExpressionMatch match = time.match(startupId);
    return match.hasMatch() ? match.captured(1).toULong() : 0;
}

}  // namespace

CSingleInstance::~CSingleInstance()
{
    if (m_server != nullptr)
        m_server->close();  // removes the socket, so the next copy needn't find it stale
}

std::unique_ptr<CSingleInstance> CSingleInstance::Claim(const QString& name, const QString& title,
                                                        int patienceMs)
{
    std::unique_ptr<CSingleInstance> instance(new CSingleInstance);
    if (!HasSessionOfItsOwn())
        return instance;
    const QString path = SocketPath(name);
    const CTurn turn(path + QStringLiteral(".lock"), patienceMs);
    const Peer peer = TellRunningCopy(path);
    if (peer != Peer::None) {
        // A copy that is there but doesn't answer is running all the same: a second window
        // beside it would be worse than none.
        instance->m_foundAnother = true;
        return instance;
    }
    // A copy of an older kind, or any other window of the same title, found on the X display.
    if (const auto running = FindTopLevelWindow(title)) {
        ShowWindowNormal(*running);
        const ActivationRequest request = ActivationRequestOfThisCopy();
        ActivateWindow(*running, StartupTime(request.startupId));
        instance->m_foundAnother = true;
        return instance;
    }
    instance->Listen(path);
    return instance;
}

QString CSingleInstance::SocketPath(const QString& name)
{
    QString prefix;
    const QString folder = RuntimeFolder(&prefix);
    return QDir(folder).filePath(QStringLiteral("%1%2-%3.socket").arg(prefix, name, SessionKey()));
}

void CSingleInstance::Listen(const QString& path)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only left over by a copy that ended without removing it: nobody answered on it.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(path),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::Accept);
}

void CSingleInstance::Accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        const auto read = [this, socket, received] {
            *received += socket->read(kMessageLimit - received->size());
            if (received->count('\n') < kRequestLines && received->size() < kMessageLimit &&
                socket->state() == QLocalSocket::ConnectedState)
                return;
            disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            socket->deleteLater();
            Receive(*received);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, this, read);
        if (socket->bytesAvailable() > 0 || socket->state() != QLocalSocket::ConnectedState)
            read();
    }
}

void CSingleInstance::Receive(const QByteArray& message)
{
    // Only a whole request: one cut short (its sender killed mid-write, or anything else on
    // the socket that happens to start alike) shows nothing.
    if (!message.startsWith(kMagic) || message.count('\n') < kRequestLines)
        return;
    if (m_window != nullptr && m_window->windowHandle() != nullptr)
        ShowAndActivate(m_window, DecodeActivationRequest(message.mid(kMagic.size())));
}

void ShowAndActivate(QWidget* window, const ActivationRequest& request)
{
    // The focus belongs to the modal window on top (the video window, a box), if any.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* focus = modal != nullptr && modal->isVisible() ? modal : window;
    if (QGuiApplication::platformName() == kXcb) {
        // As the X window system sees it: mapped again even when something else unmapped it.
        ShowWindowNormal(window->winId());
        focus->raise();
        ActivateWindow(focus->winId(), StartupTime(request.startupId));
        return;
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    focus->raise();
    // Qt's Wayland window activates with the token of this variable (xdg-activation) when
    // the compositor offers the protocol.
    if (!request.xdgActivationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", request.xdgActivationToken.toUtf8());
    focus->activateWindow();
}

}  // namespace platform
