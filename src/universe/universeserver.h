#pragma once

#include "universeconfig.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class OutputFlusher;
class TcpListener;
class Universe;

// The universe server: accepts world-protocol connections on one TCP port
// and serves them all from the event loop of the calling thread. It holds
// at most the configuration's max_connections; more are refused.
class UniverseServer final : public QObject
{
    Q_OBJECT

public:
    explicit UniverseServer(UniverseConfig config, QObject *parent = nullptr);
    ~UniverseServer() override;

    // Threads that help write a crowded pass's output; by default what
    // the machine's size suggests, 0 for none.
    void setWriteHelpers(int helpers);
    // Bytes queued over all connections from which a slow listener holds
    // its speakers back (OutputFlusher::PressureBytes unless set).
    void setHoldPressure(qint64 bytes);

    // Port 0 picks any free port; serverPort() tells which.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const;
    QString errorString() const;
    int connectionCount() const { return m_connections; }

    // Stops listening and sends every connection the shutting-down error,
    // then closes it; stopped() follows once every connection is gone. A
    // client that neither reads nor closes holds it up no longer than a
    // closing connection's grace (ClientConnection::CloseGraceMs).
    void stop();

signals:
    // Emitted once, after stop().
    void stopped();

private:
    void accept(int fd);

    UniverseLimits m_limits;
    TcpListener *m_listener = nullptr;
    OutputFlusher *m_flusher = nullptr;
    std::unique_ptr<Universe> m_universe;
    int m_connections = 0;
    bool m_stopping = false;
};
