#pragma once

#include "overlimitwatch.h"
#include "requestframer.h"
#include "tokenbucket.h"
#include "wiremessages.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class OutputFlusher;
class QSocketNotifier;
class QTimer;
class WorldRoom;

// Who a connection is once logged in, where its avatar is, and how much of
// its limits it has used.
struct ClientState
{
    bool loggedIn = false;
    qint32 citizen = 0;
    bool bot = false;
    bool admin = false;
    QString name; // as others see it
    WorldRoom *world = nullptr;
    Avatar avatar;

    TokenBucket requests;
    TokenBucket chat;
    TokenBucket enters;
    OverLimitWatch overLimit;
    qint32 loginFailures = 0;
};

// The time limits of a connection that has not proven itself, in ms.
struct ConnectionTimeouts
{
    int loginMs = 30000;
    int partialLineMs = 30000;
};

// One client's socket, on a plain non-blocking descriptor: frames what it
// sends into lines and queues what the server sends it. Queued lines are
// not copied: within a pass they point into the flusher's held lines, and
// what waits beyond it shares the line. They leave with one writev per
// pass (OutputFlusher).
// A client that stops reading is dropped once MaxQueuedBytes wait beyond
// what the kernel takes, so it can neither stall the server nor make it
// buffer without bound.
//
// Once the queues of all connections together are large
// (OutputFlusher::underPressure()), a client that reads, only slower than
// others speak to it, holds the speakers back instead: a line that leaves
// more than HoldBytes waiting for a listener stops its speaker's lines from
// being served until that listener has taken most of it. The speaker's
// further lines are still read (up to HeldReadBytes; beyond that they wait
// in its socket), keep their order and are all delivered. A listener that holds someone and
// takes nothing for HoldGraceMs holds no one ever again, and is dropped by
// the rule above if it stays that way.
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
    static constexpr qint64 HoldBytes = 128 * 1024;
    static constexpr qint64 HeldReadBytes = 256 * 1024;
    static constexpr int HoldGraceMs = 2000;

    ClientConnection(int fd, QByteArray nonce, OutputFlusher &flusher, ConnectionTimeouts timeouts,
                     QObject *parent = nullptr);
    ~ClientConnection() override;

    const QByteArray &nonce() const { return m_nonce; }
    void setNonce(QByteArray nonce) { m_nonce = std::move(nonce); }
    ClientState &state() { return m_state; }
    const ClientState &state() const { return m_state; }

    // Closing connections accept no more lines and send nothing more.
    bool isClosing() const { return m_closing; }

    void send(const QByteArray &line);
    // Sends what is queued, then closes.
    void close();
    // The login succeeded: the login time limit no longer applies.
    void loggedIn();
    // Holds back the client's further lines for `ms`, then runs `then`
    // and serves them again (unless the connection is closing by then).
    void pauseFor(int ms, std::function<void()> then);

    // Whether a listener's queue holds this connection's lines back.
    bool isHeld() const { return m_heldBy != nullptr; }
    // Bytes queued and not yet taken by the kernel.
    qint64 queuedBytes() const { return m_outputBytes; }

    // Writes what is queued; OutputFlusher calls it once per pass.
    void flush();
    // The same in two halves: the writing alone, which a helper thread may
    // do while the loop's thread waits, then what follows on the loop's
    // thread (waiting for room, closing, or cutting a broken connection).
    void writeOut();
    void flushWritten();

signals:
    // `arrivedNs`: when the read that finished the line came in, on the
    // steady clock in nanoseconds.
    void lineReceived(const QByteArray &line, qint64 arrivedNs);
    // The client sent a line longer than the protocol allows.
    void lineTooLong();
    // A time limit ran out; `text` says which.
    void timedOut(const QString &text);
    // The connection is over, for whatever reason; emitted once.
    void finished();

private:
    void readInput();
    void serveLines();
    void writeQueued();
    void afterWrite();
    void keepUnsent();
    void setWaitingForRoom(bool waiting);
    bool outputPending() const { return m_outputHead < m_output.size(); }
    void closeOutput();
    void cut();
    void scheduleFinish();
    // Keeps the queued-bytes total of the flusher in step with this queue.
    void account();
    // The line being served made `listener` wait too long: this
    // connection's next lines wait for it.
    void holdFor(ClientConnection *listener);
    // Serves again once no listener holds it back.
    void release();
    // Lets go of every speaker this connection holds back.
    void releaseSpeakers();
    void updateReading();

    int m_fd = -1;
    OutputFlusher &m_flusher;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_loginTimer = nullptr;
    QTimer *m_partialLineTimer = nullptr;
    RequestFramer m_requests;
    // Queued lines; those before m_outputHead are written. The written ones
    // are released on the loop's thread only: lines are shared by every
    // listener, and helpers dropping them at once would fight over the
    // reference counts.
    std::vector<QByteArray> m_output;
    std::size_t m_outputHead = 0;
    // Lines from here on may still point into the flusher's held lines
    // (OutputFlusher::holdForPass()) rather than hold a reference.
    std::size_t m_unkeptFrom = 0;
    qint64 m_outputOffset = 0; // of the line at the head, already written
    qint64 m_outputBytes = 0;
    QByteArray m_nonce;
    ClientState m_state;
    bool m_flushScheduled = false;
    bool m_waitingForRoom = false; // the write notifier is on
    bool m_writeFailed = false;
    bool m_paused = false;
    bool m_closing = false;
    bool m_outputClosed = false;
    bool m_finishScheduled = false;
    qint64 m_accountedBytes = 0;
    // Backpressure: the listener this connection waits for, and the
    // speakers that wait for this one.
    QPointer<ClientConnection> m_heldBy;
    std::vector<QPointer<ClientConnection>> m_holding;
    QTimer *m_holdTimer = nullptr;
    bool m_givenUp = false; // stalled while holding someone: holds no one
};
