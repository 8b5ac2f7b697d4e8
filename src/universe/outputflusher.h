#pragma once

#include <QObject>

#include <vector>

class ClientConnection;

// Hands every connection's queued lines to the kernel once per pass of the
// event loop: a fan-out only queues shared lines, and each connection that
// got any is written with one writev when control returns to the loop.
class OutputFlusher final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The connection has output; it is written at the end of this pass.
    void schedule(ClientConnection *connection);
    // The connection goes away before its turn.
    void forget(ClientConnection *connection);

private:
    void flushAll();

    std::vector<ClientConnection *> m_pending;
    bool m_posted = false;
};
