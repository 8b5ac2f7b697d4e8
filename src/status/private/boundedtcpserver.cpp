#include "boundedtcpserver.h"

#include <QTcpSocket>

BoundedTcpServer::BoundedTcpServer(QObject *parent) : QTcpServer(parent) {}

BoundedTcpServer::~BoundedTcpServer() = default;

void BoundedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_connections.size() >= ConnectionLimit)
        dropOldest();

    Connection connection;
    connection.order = ++m_accepted;
    connection.idle = new QTimer(socket);
    connection.idle->setSingleShot(true);
    connection.idle->setInterval(IdleLimitMs);
    connect(connection.idle, &QTimer::timeout, socket, [this, socket] { drop(socket); });
    connection.idle->start();
    m_connections.insert(socket, connection);

    // Connected before the HTTP server sees the socket, so the size check
    // runs before the parser takes the bytes in.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    addPendingConnection(socket);
}

void BoundedTcpServer::received(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end()) {
        socket->readAll(); // dropped, and the close is on its way
        return;
    }
    // What the parser took in is gone from the buffer; what is left is new.
    it->requestBytes += socket->bytesAvailable();
    if (it->requestBytes <= RequestLimit)
        return;
    // The HTTP server reads next, in this same signal: leave it nothing, and
    // close once control is back in the event loop.
    forget(socket);
    socket->readAll();
    QMetaObject::invokeMethod(
        socket, [this, socket] { drop(socket); }, Qt::QueuedConnection);
}

void BoundedTcpServer::requestFinished(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->requestBytes = 0;
    it->idle->start();
}

bool BoundedTcpServer::mayAnswer(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (socket->bytesToWrite() <= UnsentLimit)
        return true;
    drop(socket);
    return false;
}

void BoundedTcpServer::drop(QTcpSocket *socket)
{
    forget(socket);
    // abort() discards what is buffered both ways; the socket may still be
    // in use further up the stack, so it goes only once control returns.
    socket->abort();
    socket->deleteLater();
}

void BoundedTcpServer::forget(QTcpSocket *socket)
{
    m_connections.remove(socket);
}

void BoundedTcpServer::dropOldest()
{
    QTcpSocket *oldest = nullptr;
    quint64 order = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        if (!oldest || it->order < order) {
            oldest = it.key();
            order = it->order;
        }
    if (oldest)
        drop(oldest);
}
