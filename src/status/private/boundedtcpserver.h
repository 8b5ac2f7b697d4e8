#pragma once

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// The status page's listening socket with limits that keep any client from
// holding the program's one thread or its memory: a request may not grow
// beyond RequestLimit, a connection is closed after IdleLimitMs without a
// finished request, answers a client does not read may not pile up beyond
// UnsentLimit, and at ConnectionLimit the oldest connection makes room for
// the newest (so slow clients cannot lock the page out either).
class BoundedTcpServer final : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr qint64 RequestLimit = 64 * 1024;
    static constexpr qint64 UnsentLimit = 1024 * 1024;
    static constexpr int IdleLimitMs = 10000;
    static constexpr int ConnectionLimit = 64;

    explicit BoundedTcpServer(QObject *parent = nullptr);
    ~BoundedTcpServer() override;

    // A request on the socket was answered: its size counts from zero again.
    void requestFinished(QTcpSocket *socket);
    // False when the client has left too much unread; the connection is
    // then closed and nothing more should be written.
    bool mayAnswer(QTcpSocket *socket);

    int connectionCount() const { return int(m_connections.size()); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection
    {
        qint64 requestBytes = 0;
        quint64 order = 0;
        QTimer *idle = nullptr; // a child of the socket
    };

    void received(QTcpSocket *socket);
    void drop(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    void dropOldest();

    QHash<QTcpSocket *, Connection> m_connections;
    quint64 m_accepted = 0;
};
