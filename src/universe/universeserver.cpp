/*
 * Turns accepted sockets into connection objects and wires their signals to the one Universe that
 * answers requests. A descriptor from the listener is either refused or wrapped and attached; from
 * then on its lines, over-long lines and timeouts go to the universe, until the connection's
 * finished signal detaches it. The count of connections kept here decides both who is refused and
 * when a stop is complete.
 */
#include "universeserver.h"

#include "clientconnection.h"
#include "outputflusher.h"
#include "private/tcplistener.h"
#include "universe.h"
#include "world/loginproof.h"
#include "world/resultcodes.h"

// Members are initialised in the order the header declares them, so the limits are copied before
// the last initialiser moves config away. Declaring m_universe ahead of m_limits would read a
// moved-from config.
UniverseServer::UniverseServer(UniverseConfig config, QObject *parent)
    : QObject(parent), m_limits(config.limits), m_listener(new TcpListener(this)),
      m_flusher(new OutputFlusher(this)), m_universe(std::make_unique<Universe>(std::move(config)))
{
    m_flusher->setHelpers(OutputFlusher::defaultHelpers());
    m_listener->setRefusal(Wire::error(ResultCode::ServerFull, QStringLiteral("the server is full")));
    connect(m_listener, &TcpListener::accepted, this, &UniverseServer::accept);
}

UniverseServer::~UniverseServer()
{
    // The connections are children, which QObject would delete only after
    // the universe they point into is gone.
    const auto connections = findChildren<ClientConnection *>(Qt::FindDirectChildrenOnly);
    for (ClientConnection *connection : connections) {
        // Cut before the delete, so a signal raised while the connection is torn down cannot run
        // the handlers set up in accept(), which use the universe and the count.
        disconnect(connection, nullptr, this, nullptr);
        delete connection;
    }
}

void UniverseServer::setWriteHelpers(int helpers)
{
    m_flusher->setHelpers(helpers);
}

void UniverseServer::setHoldPressure(qint64 bytes)
{
    m_flusher->setPressureBytes(bytes);
}

bool UniverseServer::listen(const QHostAddress &address, quint16 port)
{
    return m_listener->listen(address, port);
}

quint16 UniverseServer::serverPort() const
{
    return m_listener->port();
}

QString UniverseServer::errorString() const
{
    return m_listener->errorString();
}

void UniverseServer::accept(int fd)
{
    // With a limit of 2, the third descriptor finds the count at 2 and is refused without ever
    // being counted or attached.
    if (m_connections >= m_limits.maxConnections) {
        m_listener->refuse(fd);
        return;
    }
    ++m_connections;
    const ConnectionTimeouts timeouts{timerMs(m_limits.loginTimeoutS), timerMs(m_limits.partialLineTimeoutS)};
    auto *client = new ClientConnection(fd, makeNonce(), *m_flusher, timeouts, this);
    connect(client, &ClientConnection::lineReceived, this,
            [this, client](const QByteArray &line, qint64 arrivedNs) {
                m_universe->handleLine(*client, line, arrivedNs);
            });
    connect(client, &ClientConnection::lineTooLong, this, [this, client] {
        m_universe->fail(*client, ResultCode::BadRequest,
                         QStringLiteral("a line is longer than 65536 bytes"));
    });
    connect(client, &ClientConnection::timedOut, this,
            [this, client](const QString &text) { m_universe->fail(*client, ResultCode::BadRequest, text); });
    // Runs inside a signal of the connection itself, so the object is deleted later, from the
    // event loop, and not under its own feet. The count stays right only if a connection finishes
    // once.
    connect(client, &ClientConnection::finished, this, [this, client] {
        --m_connections;
        m_universe->detach(*client);
        client->deleteLater();
        if (m_stopping && m_connections == 0)
            emit stopped();
    });
    // Attached last, with the handlers in place, so nothing the connection signals from here on
    // goes unheard.
    m_universe->attach(*client);
}

void UniverseServer::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_listener->close();
    const QByteArray line =
        Wire::error(ResultCode::ShuttingDown, QStringLiteral("the universe is shutting down"));
    // Closing sends no one anything (an avatar leaves its world only once
    // its connection is gone, and by then the others accept no more), so
    // each client's last line is this one. A connection already closing
    // has had its last line.
    const auto connections = findChildren<ClientConnection *>(Qt::FindDirectChildrenOnly);
    // The list is a copy, and finished connections are only marked for later deletion, so these
    // pointers hold throughout the loop.
    for (ClientConnection *connection : connections) {
        connection->send(line);
        connection->close();
    }
    // With nobody connected, no finished signal will come to announce the end. Queued, so the
    // signal arrives from the event loop after stop() has returned.
    if (m_connections == 0)
        QMetaObject::invokeMethod(this, &UniverseServer::stopped, Qt::QueuedConnection);
}
