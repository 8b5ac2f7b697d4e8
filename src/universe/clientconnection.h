#pragma once

#include "wiremessages.h"
#include "world/lineframer.h"

#include <QObject>

class QTcpSocket;
class WorldRoom;

// Who a connection is once logged in, and where its avatar is.
struct ClientState
{
    bool loggedIn = false;
    qint32 citizen = 0;
    bool bot = false;
    bool admin = false;
    QString name; // as others see it
    WorldRoom *world = nullptr;
    Avatar avatar;
};

// One client's socket: frames what it sends into lines and queues what the
// server sends it. A client that stops reading is dropped once
// MaxQueuedBytes wait in its write buffer, so it can neither stall the
// server nor make it buffer without bound.
//
// Nothing here changes the universe synchronously: finished() is always
// delivered from the event loop, so a fan-out loop may call send() on any
// number of connections while they fail.
class ClientConnection final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxQueuedBytes = 1024 * 1024;
    // How long a closing connection may take to hand over its last lines.
    static constexpr int CloseGraceMs = 5000;

    ClientConnection(QTcpSocket *socket, QByteArray nonce, QObject *parent = nullptr);

    const QByteArray &nonce() const { return m_nonce; }
    ClientState &state() { return m_state; }
    const ClientState &state() const { return m_state; }

    // Closing connections accept no more lines and send nothing more.
    bool isClosing() const { return m_closing; }

    void send(const QByteArray &line);
    // Sends what is queued, then closes.
    void close();

signals:
    void lineReceived(const QByteArray &line);
    // The client sent a line longer than the protocol allows.
    void lineTooLong();
    // The connection is over, for whatever reason; emitted once.
    void finished();

private:
    void readLines();
    void scheduleFinish();

    QTcpSocket *m_socket = nullptr;
    LineFramer m_framer;
    QByteArray m_nonce;
    ClientState m_state;
    bool m_closing = false;
    bool m_finishScheduled = false;
};
