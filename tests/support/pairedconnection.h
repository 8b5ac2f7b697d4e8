#pragma once

#include "universe/clientconnection.h"
#include "universe/outputflusher.h"
#include "world/lineframer.h"
#include "world/loginproof.h"

#include <QByteArray>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

// A server-side connection over a socket pair, for handing a universe
// lines directly, with no listener and no event loop between: the server
// writes to the connection, and what it wrote is read back at the far end.
struct PairedConnection
{
    explicit PairedConnection(OutputFlusher &flusher)
    {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds);
        far = fds[1];
        connection = std::make_unique<ClientConnection>(fds[0], makeNonce(), flusher, ConnectionTimeouts{});
    }
    ~PairedConnection()
    {
        connection.reset();
        ::close(far);
    }
    PairedConnection(const PairedConnection &) = delete;
    PairedConnection &operator=(const PairedConnection &) = delete;

    // Hands every whole line the server wrote so far to take; false when
    // what it wrote cannot be framed into lines.
    template <typename Take>
    bool readLines(Take &&take)
    {
        char chunk[65536];
        ssize_t got = 0;
        while ((got = ::read(far, chunk, sizeof chunk)) > 0) {
            framer.append(QByteArray(chunk, got));
            QByteArray line;
            while (framer.takeLine(line))
                take(line);
        }
        return !framer.failed();
    }

    int far = -1;
    std::unique_ptr<ClientConnection> connection;
    LineFramer framer;
};
