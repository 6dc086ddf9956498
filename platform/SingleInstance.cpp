#include "SingleInstance.h"

#include "FileDescriptor.h"
#include "X11Windows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
constexpr int kConnectRetryMs = 5;  // a full queue of the running copy's socket
constexpr int kListenBacklog = 16;
constexpr int kAcceptRetryMs = 100;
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

int NewLocalSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// False when the path is too long for a local socket's address.
bool ToAddress(const QByteArray& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits at most `ms` for `fd` to become ready for `events`.
bool WaitFor(int fd, short events, qint64 ms)
{
    pollfd ready{fd, events, 0};
    int result = 0;
    do
        result = ::poll(&ready, 1, int(std::max<qint64>(ms, 0)));
    while (result < 0 && errno == EINTR);
    return result > 0;
}

enum class Peer { Told, None, Unsure };

Peer Connect(int fd, const sockaddr_un& address)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return Peer::Told;
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            int error = 0;
            socklen_t size = sizeof error;
            if (!WaitFor(fd, POLLOUT, kConnectMs - waited.elapsed()))
                return Peer::Unsure;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            return error == 0 ? Peer::Told : Peer::None;
        }
        // A copy is there but its queue is full: it is stuck, or busy taking the others.
        if (errno != EAGAIN)
            return Peer::None;
        if (waited.elapsed() >= kConnectMs)
            return Peer::Unsure;
        QThread::msleep(kConnectRetryMs);
    }
}

void WriteAll(int fd, const QByteArray& data)
{
    QElapsedTimer waited;
    waited.start();
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + written, size_t(data.size() - written), MSG_NOSIGNAL);
        if (n > 0)
            written += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, kWriteMs - waited.elapsed()))
            continue;
        else
            return;
    }
}

// Tells the copy listening at `path` to show itself.
Peer TellRunningCopy(const QString& path)
{
    // A copy that is there but doesn't take the connection in time is Unsure. Anything else
    // (no socket, one left by a copy that ended without removing it, one this user can't
    // reach) is nobody: this copy then runs, rather than never.
    sockaddr_un address;
    const CFileDescriptor socket(NewLocalSocket());
    if (!ToAddress(QFile::encodeName(path), &address) || socket.Get() < 0)
        return Peer::None;
    const Peer peer = Connect(socket.Get(), address);
    if (peer == Peer::Told)
        WriteAll(socket.Get(), kMagic + EncodeActivationRequest(ActivationRequestOfThisCopy()));
    return peer;
}

// Binds `fd` at `path` for this user alone: made in a private folder beside it first and
// moved into place, so that no other user can ever reach it there.
bool BindForUser(int fd, const QByteArray& path)
{
    QByteArray folder = path + ".XXXXXX";
    sockaddr_un address;
    if (::mkdtemp(folder.data()) == nullptr)
        return false;
    const QByteArray made = folder + "/s";
    const bool bound = ToAddress(made, &address) &&
                       ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::chmod(made.constData(), S_IRUSR | S_IWUSR) == 0 &&
                       ::rename(made.constData(), path.constData()) == 0;
    if (!bound)
        ::unlink(made.constData());
    ::rmdir(folder.constData());
    return bound;
}

// Reads one request from an accepted connection, then closes it and hands the request on.
class CRequestReader : public QObject {
public:
    CRequestReader(int fd, QObject* parent, std::function<void(const QByteArray&)> done)
        : QObject(parent),
          m_fd(fd),
          m_notifier(fd, QSocketNotifier::Read),
          m_done(std::move(done))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &CRequestReader::Read);
        Read();
    }

private:
    void Read()
    {
        char buffer[kMessageLimit];
        for (;;) {
            const ssize_t n = ::read(m_fd.Get(), buffer, size_t(kMessageLimit - m_received.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;  // more to come
            if (n > 0)
                m_received.append(buffer, n);
            // The end: the whole request, the limit, the writer gone, or a broken connection.
            if (n <= 0 || m_received.count('\n') >= kRequestLines || m_received.size() >= kMessageLimit)
                break;
        }
        m_notifier.setEnabled(false);
        deleteLater();
        m_done(m_received);
    }

    CFileDescriptor m_fd;
    QSocketNotifier m_notifier;
    std::function<void(const QByteArray&)> m_done;
    QByteArray m_received;
};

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
    if (m_listening < 0)
        return;
    delete m_accept;
    ::close(m_listening);
    // Removed, so the next copy needn't find it stale.
    ::unlink(QFile::encodeName(m_path).constData());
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
    const QByteArray encoded = QFile::encodeName(path);
    CFileDescriptor socket(NewLocalSocket());
    // Only left over by a copy that ended without removing it: nobody answered on it.
    ::unlink(encoded.constData());
    if (socket.Get() < 0 || !BindForUser(socket.Get(), encoded) ||
        ::listen(socket.Get(), kListenBacklog) != 0) {
        qWarning("single instance: cannot listen on %s: %s", encoded.constData(), std::strerror(errno));
        return;
    }
    m_listening = socket.Release();
    m_path = path;
    m_accept = new QSocketNotifier(m_listening, QSocketNotifier::Read, this);
    connect(m_accept, &QSocketNotifier::activated, this, &CSingleInstance::Accept);
}

void CSingleInstance::Accept()
{
    for (;;) {
        const int connection = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0 && (errno == EINTR || errno == ECONNABORTED))
            continue;
        if (connection < 0 && errno != EAGAIN) {
            // Out of descriptors or memory: the connection stays queued, and is taken once
            // there are some again, rather than asked for again at once without end.
            m_accept->setEnabled(false);
            QTimer::singleShot(kAcceptRetryMs, this, [this] { m_accept->setEnabled(true); });
        }
        if (connection < 0)
            return;  // none waiting any more
        new CRequestReader(connection, this, [this](const QByteArray& message) { Receive(message); });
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
