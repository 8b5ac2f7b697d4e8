#include "outputflusher.h"

#include "clientconnection.h"

#include <QTimer>

#include <algorithm>

#include <malloc.h>

namespace {
// Below this many connections in a pass, waking helpers costs more than
// it saves.
constexpr std::size_t ParallelFrom = 16;
// Connections a thread takes at a time.
constexpr std::size_t Share = 8;
// Queued bytes that make a burst worth giving back once drained: below
// this the allocator's own caching is the cheaper choice.
constexpr qint64 TrimFromBytes = 8 * 1024 * 1024;
constexpr int TrimCheckMs = 1000;
} // namespace

OutputFlusher::OutputFlusher(QObject *parent) : QObject(parent), m_trimTimer(new QTimer(this))
{
    m_trimTimer->setInterval(TrimCheckMs);
    connect(m_trimTimer, &QTimer::timeout, this, &OutputFlusher::trimIfDrained);
}

OutputFlusher::~OutputFlusher()
{
    stopHelpers();
}

int OutputFlusher::defaultHelpers()
{
    // A line relayed to thousands waits for the last of its writes, and
    // each write also pays for waking its reader; up to half the cores
    // writing at once keeps that wait short. More than 8 bought nothing on
    // 15 cores with the readers on the same machine.
    return static_cast<int>(std::min(8u, std::thread::hardware_concurrency() / 2));
}

void OutputFlusher::setHelpers(int helpers)
{
    stopHelpers();
    m_stop = false;
    for (int i = 0; i < helpers; ++i)
        m_helpers.emplace_back([this] { helperLoop(); });
}

void OutputFlusher::stopHelpers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread &helper : m_helpers)
        helper.join();
    m_helpers.clear();
}

void OutputFlusher::schedule(ClientConnection *connection)
{
    m_pending.push_back(connection);
    if (m_posted)
        return;
    m_posted = true;
    // Posted events run once the loop has dispatched this pass's sockets,
    // under any dispatcher.
    QMetaObject::invokeMethod(this, &OutputFlusher::flushAll, Qt::QueuedConnection);
}

void OutputFlusher::holdForPass(const QByteArray &line)
{
    // A fan-out sends one line to every listener in turn.
    if (m_passLines.empty() || m_passLines.back().constData() != line.constData())
        m_passLines.push_back(line);
}

const QByteArray &OutputFlusher::heldLine(const char *data)
{
    for (; m_passLinesFound < m_passLines.size(); ++m_passLinesFound)
        m_passLineAt.insert(m_passLines[m_passLinesFound].constData(), m_passLinesFound);
    return m_passLines[m_passLineAt.value(data)];
}

void OutputFlusher::forget(ClientConnection *connection)
{
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), connection), m_pending.end());
}

void OutputFlusher::addQueued(qint64 delta)
{
    m_queuedBytes += delta;
    if (m_queuedBytes >= TrimFromBytes && !m_trimTimer->isActive())
        m_trimTimer->start();
}

void OutputFlusher::trimIfDrained()
{
    // Trimming walks the whole heap on the loop's thread, so it waits for
    // the burst to be over: drained at two checks in a row.
    if (m_queuedBytes >= TrimFromBytes / 8) {
        m_calmChecks = 0;
        return;
    }
    if (++m_calmChecks < 2)
        return;
    m_calmChecks = 0;
    m_trimTimer->stop();
    // Freed queues leave glibc's arenas holding their pages; without this
    // a burst's peak would stay the server's size for good.
    ::malloc_trim(0);
}

void OutputFlusher::flushAll()
{
    m_posted = false;
    // A flush can fail a connection, which is only reported later, so the
    // list does not change under the walk; swapped out all the same so the
    // next pass starts empty.
    m_batch.swap(m_pending);
    if (m_helpers.empty() || m_batch.size() < ParallelFrom) {
        for (ClientConnection *connection : m_batch)
            connection->flush();
    } else {
        quint32 round = 0;
        m_unwritten.store(m_batch.size());
        {
            const std::lock_guard lock(m_mutex);
            round = ++m_round;
            m_roundBatch = m_batch.data();
            m_roundTotal = m_batch.size();
            m_claim.store(quint64(round) << 32);
        }
        m_wake.notify_all();
        writeShare(round, m_batch.data(), m_batch.size());
        for (std::size_t left = m_unwritten.load(); left != 0; left = m_unwritten.load())
            m_unwritten.wait(left);
        // What touches the event loop happens on its own thread.
        for (ClientConnection *connection : m_batch)
            connection->flushWritten();
    }
    m_batch.clear();
    // Every connection sent a held line has now written it or taken a
    // reference; one scheduled meanwhile still points into them.
    if (m_pending.empty()) {
        m_pending.swap(m_batch);
        m_passLines.clear();
        m_passLineAt.clear();
        m_passLinesFound = 0;
    }
}

void OutputFlusher::helperLoop()
{
    quint32 seen = 0;
    for (;;) {
        ClientConnection *const *batch = nullptr;
        std::size_t total = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop)
                return;
            seen = m_round;
            batch = m_roundBatch;
            total = m_roundTotal;
        }
        writeShare(seen, batch, total);
    }
}

void OutputFlusher::writeShare(quint32 round, ClientConnection *const *batch, std::size_t total)
{
    for (;;) {
        quint64 claim = m_claim.load();
        std::size_t first = 0;
        do {
            first = static_cast<std::size_t>(claim & 0xffffffffu);
            if (quint32(claim >> 32) != round || first >= total)
                return;
        } while (!m_claim.compare_exchange_weak(claim, claim + Share));
        const std::size_t end = std::min(first + Share, total);
        for (std::size_t i = first; i < end; ++i)
            batch[i]->writeOut();
        if (m_unwritten.fetch_sub(end - first) == end - first)
            m_unwritten.notify_one();
    }
}
