// Every connection the server accepts has the protocol's keepalive, read
// back from the server's own descriptor (the server runs in this process,
// on whichever event loop the suite runs on).

#include "testregistry.h"
#include "universefixture.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
quint16 portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

// The server's end of the connection from `clientPort` to `serverPort`, or -1.
int serverSide(quint16 serverPort, quint16 clientPort)
{
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        const int fd = name.toInt();
        sockaddr_storage local{};
        sockaddr_storage remote{};
        socklen_t localLength = sizeof local;
        socklen_t remoteLength = sizeof remote;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) == 0 &&
            ::getpeername(fd, reinterpret_cast<sockaddr *>(&remote), &remoteLength) == 0 &&
            portOf(local) == serverPort && portOf(remote) == clientPort)
            return fd;
    }
    return -1;
}

int option(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}
} // namespace

class KeepaliveTest final : public QObject
{
    Q_OBJECT

private slots:
    void acceptedConnectionsProbeAVanishedClient()
    {
        UniverseFixture f;
        TestPeer *peer = f.connectPeer();
        QVERIFY(peer);
        const int fd = serverSide(f.port(), peer->socket()->localPort());
        QVERIFY(fd >= 0);
        // The protocol's figures: probes after 60 s of quiet, every 10 s,
        // 3 of them; unacknowledged data fails the connection after 30 s.
        QCOMPARE(option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        QCOMPARE(option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 60);
        QCOMPARE(option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
        QCOMPARE(option(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
        QCOMPARE(option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 30000);
    }
};

TEVO_TEST_CLASS(KeepaliveTest)
#include "keepalivetest.moc"
