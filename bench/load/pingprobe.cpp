/*
 * Measures what one small request costs the server and how long it takes over loopback.
 * measurePing sends pings one at a time on its own connection, with readLine waiting for a line
 * after each, and divides the elapsed time and the growth of serverCpu by the pings answered. If
 * connecting or the first line fails, the cost is returned as it was constructed.
 */
#include "pingprobe.h"

#include "linebook.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads until the buffer holds a whole line; drops it and gives true.
bool readLine(int fd, std::string &buffer)
{
    for (;;) {
        const std::size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            // Bytes after the newline stay in the buffer for the next call, so two lines in one
            // read are taken one by one.
            buffer.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace

PingCost measurePing(int port, int count, std::chrono::milliseconds limit,
                     const std::function<double()> &serverCpu)
{
    PingCost cost;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string buffer;
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        !readLine(fd, buffer)) { // the welcome
        if (fd >= 0)
            ::close(fd);
        return cost;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Both baselines are taken after the welcome, which keeps connecting out of the averages.
    const double cpuBefore = serverCpu();
    const std::int64_t start = monotonicNs();
    const std::int64_t end = start + std::chrono::nanoseconds(limit).count();
    while (cost.pings < count && monotonicNs() < end) {
        const std::string ping = "{\"op\":\"ping\",\"id\":" + std::to_string(cost.pings + 1) + "}\n";
        if (::write(fd, ping.data(), ping.size()) != static_cast<ssize_t>(ping.size()) ||
            !readLine(fd, buffer))
            break;
        ++cost.pings;
    }
    const double elapsed = static_cast<double>(monotonicNs() - start) * 1e-3;
    const double cpu = serverCpu() - cpuBefore;
    ::close(fd);
    if (cost.pings > 0) {
        // With 0.05 CPU seconds over 5,000 pings this gives 10 microseconds each.
        cost.serverMicrosPerPing = cpu * 1e6 / cost.pings;
        cost.roundTripMicros = elapsed / cost.pings;
    }
    return cost;
}
