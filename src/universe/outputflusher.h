#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class ClientConnection;
class QTimer;

// Hands every connection's queued lines to the kernel once per pass of the
// event loop: a fan-out only queues shared lines, and each connection that
// got any is written with one writev when control returns to the loop.
//
// Most of a crowded pass's cost is the kernel's, in those writes (each one
// also wakes the reader). With helper threads, a pass with many
// connections to write spreads the writes over them while the loop's
// thread waits: each connection is written by one thread, its lines in
// order, and nothing else runs meanwhile, so the world's order of events
// is the same as with none.
class OutputFlusher final : public QObject
{
    Q_OBJECT

public:
    explicit OutputFlusher(QObject *parent = nullptr);
    ~OutputFlusher() override;

    // Threads that help write (0: the loop's thread writes alone).
    void setHelpers(int helpers);
    // What a machine of this size profits from.
    static int defaultHelpers();

    // The connection has output; it is written at the end of this pass.
    void schedule(ClientConnection *connection);

    // Holds `line` until this pass's writes are done: a fan-out's
    // listeners then queue it without a reference each, which the loop's
    // thread would pay for once per listener and again when written.
    void holdForPass(const QByteArray &line);
    // The held line whose bytes start at `data`, for a listener that could
    // not take it all in this pass and keeps a reference after all.
    const QByteArray &heldLine(const char *data);
    // The connection goes away before its turn.
    void forget(ClientConnection *connection);

    // The connection whose line is being served, or nullptr: a listener
    // its line leaves too much waiting for holds it back.
    void setServing(ClientConnection *connection) { m_serving = connection; }
    ClientConnection *serving() const { return m_serving; }

    // Bytes queued over every connection, not yet taken by the kernel.
    void addQueued(qint64 delta);
    qint64 queuedBytes() const { return m_queuedBytes; }
    // Whether the queues hold enough that slow listeners should hold their
    // speakers back. Below it, a listener that lags a little costs only
    // its own queue, and the others get their lines at once.
    bool underPressure() const { return m_queuedBytes >= m_pressureBytes; }
    static constexpr qint64 PressureBytes = 32 * 1024 * 1024;
    void setPressureBytes(qint64 bytes) { m_pressureBytes = bytes; }

private:
    void flushAll();
    void trimIfDrained();
    void stopHelpers();
    void helperLoop();
    // Writes connections of round `round` while any are unclaimed.
    void writeShare(quint32 round, ClientConnection *const *batch, std::size_t total);

    std::vector<ClientConnection *> m_pending;
    bool m_posted = false;
    // The lines sent since the last flush, and where each one's bytes are,
    // worked out only when some listener asks (heldLine()).
    std::vector<QByteArray> m_passLines;
    QHash<const char *, std::size_t> m_passLineAt;
    std::size_t m_passLinesFound = 0;
    ClientConnection *m_serving = nullptr;
    qint64 m_queuedBytes = 0;
    qint64 m_pressureBytes = PressureBytes;
    // Runs while a burst's queues drain; the heap they took goes back to
    // the system once they have.
    QTimer *m_trimTimer = nullptr;
    int m_calmChecks = 0;

    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    quint32 m_round = 0;
    bool m_stop = false;
    std::vector<ClientConnection *> m_batch;
    // The round's batch as the helpers see it, set under the mutex.
    ClientConnection *const *m_roundBatch = nullptr;
    std::size_t m_roundTotal = 0;
    // The round in the high half, the next unclaimed connection in the low
    // one: a helper that wakes after its round has ended claims nothing.
    std::atomic<quint64> m_claim{0};
    // Connections of the round not yet written. The loop's thread waits
    // for these alone, not for helpers that have not woken yet.
    std::atomic<std::size_t> m_unwritten{0};
};
