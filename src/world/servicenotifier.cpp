#include "servicenotifier.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The manager's notification protocol, stable since systemd's first days
// (sd_notify(3)): one datagram of newline-separated KEY=VALUE lines to the
// AF_UNIX socket named by NOTIFY_SOCKET, where a leading '@' stands for the
// abstract namespace. Spoken here rather than through libsystemd, which a
// fleet would map with its own dependencies for this alone. The kernel
// attaches the sender's credentials for a manager that asks for them.
void notify(const QByteArray &target, const QByteArray &state)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (target.size() < 2 || size_t(target.size()) > sizeof address.sun_path)
        return;
    if (target.front() != '/' && target.front() != '@')
        return;
    std::memcpy(address.sun_path, target.constData(), size_t(target.size()));
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(target.size()));
    if (target.front() == '@')
        address.sun_path[0] = '\0'; // an abstract name is counted, not terminated
    else if (size_t(target.size()) < sizeof address.sun_path)
        ++length;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A blocking send, as libsystemd's: the manager drains its socket at
    // once, and a READY=1 dropped for a moment's backlog would fail the
    // unit's start.
    while (::sendto(fd, state.constData(), size_t(state.size()), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr *>(&address), length) < 0 &&
           errno == EINTR) {
    }
    ::close(fd);
}

// The watchdog's timeout in microseconds, 0 without one. A WATCHDOG_PID
// other than ours means a parent's variables were inherited: its pings are
// not ours to send.
quint64 watchdogUsec()
{
    bool ok = false;
    const quint64 usec = qEnvironmentVariable("WATCHDOG_USEC").toULongLong(&ok);
    if (!ok)
        return 0;
    if (qEnvironmentVariableIsSet("WATCHDOG_PID")) {
        const qint64 pid = qEnvironmentVariable("WATCHDOG_PID").toLongLong(&ok);
        if (!ok || pid != qint64(::getpid()))
            return 0;
    }
    return usec;
}
} // namespace

ServiceNotifier::ServiceNotifier(QObject *parent) : QObject(parent)
{
    m_active = qEnvironmentVariableIsSet("NOTIFY_SOCKET");
    if (!m_active)
        return;
    m_target = QFile::encodeName(qEnvironmentVariable("NOTIFY_SOCKET"));
    if (const quint64 usec = watchdogUsec(); usec > 0) {
        m_watchdog.setInterval(int(std::clamp<quint64>(usec / 2000, 1, 24u * 3600 * 1000)));
        connect(&m_watchdog, &QTimer::timeout, this, [this] { send(QStringLiteral("WATCHDOG=1")); });
        m_watchdog.start();
    }
}

void ServiceNotifier::ready(const QString &status)
{
    m_status = status;
    send(QStringLiteral("READY=1\nSTATUS=") + status);
}

void ServiceNotifier::reloading()
{
    // Newer systemd matches the reload by the time it began.
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 usec = qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    send(QStringLiteral("RELOADING=1\nMONOTONIC_USEC=%1").arg(usec));
}

void ServiceNotifier::stopping()
{
    send(QStringLiteral("STOPPING=1"));
}

void ServiceNotifier::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    send(QStringLiteral("STATUS=") + status);
}

void ServiceNotifier::send(const QString &state)
{
    if (m_active)
        notify(m_target, state.toUtf8());
}
