/*
 * Binds a non-blocking datagram socket, hands its address to a child process through the
 * environment, and collects what arrives as texts. The notifier made with the socket calls the
 * reader from the event loop, and the reader appends to the message list. Waiting runs that same
 * loop and searches the same list. A constructor that stops part way leaves the descriptor at -1,
 * which marks the socket as not valid.
 */
#include "notifysocket.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

NotifySocket::NotifySocket(Address kind)
{
    // An abstract name is the folder's, so it is as unique as the folder.
    m_address = kind == Address::Path ? m_dir.filePath(QStringLiteral("notify"))
                                      : u'@' + QFileInfo(m_dir.path()).fileName();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(m_address);
    // The name must be shorter than sun_path, so a path keeps a terminating zero from the zeroed
    // struct.
    if (!m_dir.isValid() || size_t(name.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    socklen_t length = sizeof address;
    if (kind == Address::Abstract) {
        // Counted, not terminated: the name's bytes after the leading zero.
        address.sun_path[0] = '\0';
        // The '@' that became the zero byte is already in the size: "@ab" gives three bytes past
        // the offset. With the whole struct's length, the trailing zeros would become part of the
        // abstract name.
        length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()));
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NotifySocket::readDatagrams);
}

NotifySocket::~NotifySocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void NotifySocket::passTo(QProcess &process, int watchdogUsec) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), m_address);
    if (watchdogUsec > 0)
        environment.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(watchdogUsec));
    process.setProcessEnvironment(environment);
}

void NotifySocket::readDatagrams()
{
    char buffer[4096];
    qsizetype size;
    // Drains the socket until recv returns -1, as it does on an empty non-blocking socket. An
    // empty datagram returns 0 and is kept as an empty text.
    while ((size = ::recv(m_fd, buffer, sizeof buffer, 0)) >= 0)
        m_messages << QString::fromUtf8(buffer, size);
}

qsizetype NotifySocket::waitFor(const std::function<bool(const QString &)> &test, qsizetype from,
                                int timeoutMs)
{
    qsizetype found = -1;
    const auto check = [&] {
        for (qsizetype i = from; i < m_messages.size(); ++i)
            if (test(m_messages.at(i)))
                return (found = i) >= 0;
        return false;
    };
    // The check runs before any waiting, so a datagram already in the list counts at once.
    if (!QTest::qWaitFor(check, timeoutMs))
        qWarning().noquote() << "no notification as awaited within" << timeoutMs << "ms; from" << from
                             << "on came:" << m_messages.mid(from);
    return found;
}
