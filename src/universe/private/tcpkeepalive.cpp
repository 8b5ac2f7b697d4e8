#include "tcpkeepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

void applyTcpKeepalive(int fd, const TcpKeepalive &keepalive)
{
    // SO_KEEPALIVE alone (all QAbstractSocket::KeepAliveOption sets) would
    // probe only after the system's default of two hours.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keepalive.idleS, sizeof keepalive.idleS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &keepalive.intervalS, sizeof keepalive.intervalS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keepalive.probes, sizeof keepalive.probes);
    const unsigned int userTimeoutMs = static_cast<unsigned int>(keepalive.userTimeoutMs);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}
