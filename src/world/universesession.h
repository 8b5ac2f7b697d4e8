#pragma once

#include "protocolmessages.h"
#include "sendqueue.h"
#include "sessiontimes.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpSocket;

// One TCP connection to a universe, from the connect to the hang-up: the
// transport under the world control. It knows requests, replies and the
// welcome; what an event means and whether it is raised is its owner's
// business.
//
// States. Idle: no connection. Connecting: inside open(), until the welcome
// has come. Open: requests may be sent. Lost: the connection broke (closed,
// reset, garbage, an oversized line); only close() leaves it. open() leads
// from Idle to Open or back to Idle, close() from any state to Idle. Every
// transition to Idle starts a new serial, so a caller can tell that the
// session it worked on has ended.
//
// Waiting. open() and request() wait with bounded waits on this session's
// own socket (waitForConnected / waitForReadyRead): no event loop runs, so no
// other handler of the program runs meanwhile. Lines read while waiting are
// handled as at readyRead: events go to the event sink, the awaited reply is
// kept, other replies are dropped.
//
// A request that timed out and is made again at once (the program issues
// every login step twice) returns RC_TIMEOUT at once: a stalled universe
// costs one reply timeout per step, not two. A stop request (WaitStop) ends
// every wait at once.
//
// Dead lines. An Open session that has received nothing for the keepalive
// idle time sends a ping; when nothing at all arrives within the answer time
// after it, the session is lost as if the connection had closed. The ping's
// reply is dropped like any reply nobody waits for. Written data the peer
// never acknowledges fails the connection as well (TCP_USER_TIMEOUT). An
// `error` event saying the universe is shutting down loses the session at
// once rather than at the close that follows.
//
// A slow universe. SendQueue decides what goes onto the wire when: kept
// requests at once, shed-able ones while little awaits the universe's
// replies, at a pace below its limit; the rest wait in the queue, and
// what does not fit there is refused (RC_TOO_FAST, nothing sent). A
// universe that reads slowly is never given up for that; only one that
// takes not a byte of what waits in the socket for the unread time is, as
// if the connection had broken.
//
// The loss sink hears once per connection that an Open session was lost;
// a connection that never became Open and a close() from the owner are not
// announced.
class UniverseSession final : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Connecting, Open, Lost };

    using EventSink = std::function<void(const ServerMessage &)>;
    using LossSink = std::function<void(qint32 reason)>;

    UniverseSession(EventSink events, LossSink losses, QObject *parent = nullptr);
    ~UniverseSession() override;

    // Takes effect from the next open(); the timeouts from the next wait.
    void setTimes(const SessionTimes &times) { m_times = times; }
    void setConnectTimeout(int ms) { m_times.connectMs = ms; }
    void setReplyTimeout(int ms) { m_times.replyMs = ms; }

    // Chat lines the owner drops unread are set aside as they are read.
    void setChatScreen(ChatScreen screen) { m_stream.setChatScreen(std::move(screen)); }

    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }
    // Open, with the socket still up as far as Qt knows.
    bool isConnected() const;
    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }
    // The address and port connected to, as text; empty unless Open.
    QString peer() const { return isOpen() ? m_peer : QString(); }
    // The server's current login challenge.
    const QByteArray &nonce() const { return m_nonce; }
    // A failed login's reply brings a fresh challenge for the next proof.
    void renewNonce(const QByteArray &nonce) { m_nonce = nonce; }
    quint64 serial() const { return m_serial; }

    // Connects and waits for the welcome: 0, RC_NO_CONNECTION or RC_TIMEOUT
    // (then Idle again). Only from Idle.
    qint32 open(const QString &host, quint16 port);
    // Ends the connection, with a "bye" first when sayBye and it was Open.
    void close(bool sayBye);

    // Queues one request without waiting: 0, or why it was not sent (no
    // session, connection lost, a line over the size limit, RC_TOO_FAST
    // when the send queue refused it). With an id asked for, the request
    // is awaited and written at once; otherwise it leaves when control
    // returns to the event loop, or later, when the queue holds it.
    qint32 send(const QString &op, const QJsonObject &fields, qint32 *id = nullptr,
                SendQueue::Kind kind = SendQueue::Kind::Kept);
    // send() for a request whose last member is "text": {"op":op, the
    // members of fieldsBefore, "text":text} with no id asked for. The text
    // is encoded once for a run of sessions that send the same one.
    qint32 sendText(QByteArrayView op, QByteArrayView fieldsBefore, const QString &text,
                    SendQueue::Kind kind = SendQueue::Kind::Kept);
    // Hands the socket what send() left waiting, in one write; it may find
    // the connection broken and lose the session.
    void flush();
    // Sends a request and waits for its reply: the reply's rc, RC_TIMEOUT or
    // RC_CONNECTION_LOST. The reply is stored in *reply when it came.
    qint32 request(const QString &op, const QJsonObject &fields, ServerMessage *reply);

    // Gives the connection up as broken (Lost), announced when it was Open.
    void lose(const QString &why);

private:
    qint32 openState() const;
    qint32 queueLine(const QByteArray &line, qint32 requestId, qint32 *id, SendQueue::Kind kind);
    qint32 connectSocket(const QString &host, quint16 port);
    bool waitForConnect(const QDeadlineTimer &deadline);
    bool waitForLine(const QDeadlineTimer &deadline);
    // `notified`: called for a read notification, which an end of the
    // stream raises too.
    void readAvailable(bool notified);
    void handleMessage(const ServerMessage &message);
    qint32 nextId();
    void startKeepalive();
    void checkKeepalive();
    void checkUnread();
    bool writeLine(const QByteArray &line);
    // Bytes written that the kernel has not taken yet.
    qint64 unsent() const;
    void sendHeld();

    EventSink m_events;
    LossSink m_losses;
    SessionTimes m_times;

    State m_state = State::Idle;
    QPointer<QTcpSocket> m_socket;
    ServerStream m_stream;
    QString m_host;
    quint16 m_port = 0;
    QString m_peer;
    QByteArray m_nonce;
    quint64 m_serial = 0;
    qint32 m_lastId = 0;

    // The reply a waiting call is looking for.
    qint32 m_awaitedId = 0;
    std::optional<ServerMessage> m_awaitedReply;
    QByteArray m_timedOut; // the request whose reply did not come in time

    // The dead-line watch: one single-shot timer re-armed for what is left
    // of the quiet time, so a busy session costs no timer restart per read.
    QTimer m_keepalive;
    qint64 m_lastReceivedMs = 0;        // monotonic
    std::optional<qint64> m_pingSentMs; // the ping awaiting any sign of life

    SendQueue m_queue;
    QTimer m_paceWait; // held lines that wait for the pace alone
    // The lines written since the last flush, and the flush for when
    // control returns to the event loop.
    QByteArray m_outgoing;
    QTimer m_flushSoon;
    // The unread watch, re-armed the same way: since when the universe has
    // taken nothing of what waits for it.
    QTimer m_unread;
    qint64 m_lastTakenMs = 0; // monotonic
};
