#include "tcplistener.h"

#include "tcpkeepalive.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Connections taken per wake-up, so a storm of connects cannot starve the
// clients already there.
constexpr int AcceptsPerPass = 64;
// How long to wait before trying again when not even the spare descriptor
// helps (the whole system is out of them, or of memory).
constexpr int RetryMs = 100;
// Descriptors kept free below the process's limit, far more than a
// sanitizer's pipe or an error report needs.
constexpr rlim_t ReservedDescriptors = 32;

int openSpare()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// The kernel hands out the lowest free number, so a connection given one
// at the ceiling or above would leave fewer than the reserve free; and as
// such connections are never kept, all that connections hold stays below.
int descriptorCeiling()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    // A tiny limit still leaves half of it for connections.
    const rlim_t usable = limit.rlim_cur - std::min(ReservedDescriptors, limit.rlim_cur / 2);
    return static_cast<int>(std::min<rlim_t>(usable, std::numeric_limits<int>::max()));
}
} // namespace

TcpListener::TcpListener(QObject *parent) : QObject(parent), m_resume(new QTimer(this))
{
    m_resume->setSingleShot(true);
    m_resume->setInterval(RetryMs);
    connect(m_resume, &QTimer::timeout, this, [this] {
        if (m_spareFd < 0)
            m_spareFd = openSpare();
        m_notifier->setEnabled(true);
    });
}

TcpListener::~TcpListener()
{
    close();
}

void TcpListener::close()
{
    m_resume->stop();
    // The notifier leaves the event loop before its descriptor closes.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_spareFd >= 0)
        ::close(m_spareFd);
    m_fd = m_spareFd = -1;
}

bool TcpListener::listen(const QHostAddress &address, quint16 port)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&a->sin6_addr, &bytes, sizeof bytes);
        length = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *a;
    }
    m_fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(m_fd, reinterpret_cast<const sockaddr *>(&storage), length) != 0 ||
        ::listen(m_fd, SOMAXCONN) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    m_spareFd = openSpare();
    m_ceiling = descriptorCeiling();
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TcpListener::acceptPending);
    return true;
}

void TcpListener::refuse(int fd) const
{
    // A fresh socket's buffer takes a short line whole; if not, the client
    // learns of the refusal from the close alone.
    (void)::send(fd, m_refusal.constData(), static_cast<size_t>(m_refusal.size()),
                 MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

void TcpListener::acceptPending()
{
    for (int i = 0; i < AcceptsPerPass; ++i) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= m_ceiling) {
            refuse(fd);
            continue;
        }
        if (fd >= 0) {
            applyTcpKeepalive(fd);
            emit accepted(fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO: continue;
        case EMFILE:
        case ENFILE:
            // The kernel says so even with nobody waiting: stop once the
            // queue is empty.
            if (!refuseOneWithoutDescriptors() || m_resume->isActive())
                return;
            continue;
        case ENOBUFS:
        case ENOMEM: pause(); return;
        default: // EAGAIN, or nothing more to be done this pass
            return;
        }
    }
}

bool TcpListener::refuseOneWithoutDescriptors()
{
    if (m_spareFd < 0) {
        pause();
        return false;
    }
    ::close(m_spareFd);
    m_spareFd = -1;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0)
        refuse(fd);
    m_spareFd = openSpare();
    if (m_spareFd < 0)
        pause();
    return fd >= 0;
}

void TcpListener::pause()
{
    // Level-triggered readiness would wake the loop at once, again and
    // again, while the queue cannot be drained: stop listening for a while.
    m_notifier->setEnabled(false);
    m_resume->start();
}
