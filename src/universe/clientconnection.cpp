#include "clientconnection.h"

#include "outputflusher.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
// Bounds what one read pass takes in, so replies get a chance to leave
// before a pipelining client has piled up more work.
constexpr qint64 ReadChunkBytes = 256 * 1024;
// Lines handed to one writev; the kernel's limit is 1024.
constexpr int WriteBatch = 512;
// Queue entries an emptied queue keeps room for; what a burst grew beyond
// that goes back to the heap.
constexpr std::size_t KeptEntries = 256;

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ClientConnection::ClientConnection(int fd, QByteArray nonce, OutputFlusher &flusher,
                                   ConnectionTimeouts timeouts, QObject *parent)
    : QObject(parent), m_fd(fd), m_flusher(flusher),
      m_readNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(fd, QSocketNotifier::Write, this)), m_loginTimer(new QTimer(this)),
      m_partialLineTimer(new QTimer(this)), m_nonce(std::move(nonce))
{
    // Output is already gathered into one write per pass; Nagle's wait for
    // an acknowledgement would only add to every reply's latency.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ClientConnection::readInput);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ClientConnection::writeQueued);

    m_loginTimer->setSingleShot(true);
    connect(m_loginTimer, &QTimer::timeout, this, [this, timeouts] {
        emit timedOut(QStringLiteral("no login within %1 seconds").arg(timeouts.loginMs / 1000.0));
    });
    m_loginTimer->start(timeouts.loginMs);
    m_partialLineTimer->setSingleShot(true);
    m_partialLineTimer->setInterval(timeouts.partialLineMs);
    connect(m_partialLineTimer, &QTimer::timeout, this, [this, timeouts] {
        emit timedOut(
            QStringLiteral("a line stayed unfinished for %1 seconds").arg(timeouts.partialLineMs / 1000.0));
    });
}

ClientConnection::~ClientConnection()
{
    if (m_flushScheduled)
        m_flusher.forget(this);
    releaseSpeakers();
    m_outputBytes = 0;
    account();
    // The notifiers leave the event loop before their descriptor closes.
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void ClientConnection::send(const QByteArray &line)
{
    if (m_closing)
        return;
    m_flusher.holdForPass(line);
    m_output.push_back(QByteArray::fromRawData(line.constData(), line.size()));
    m_outputBytes += line.size();
    if (m_outputBytes > MaxQueuedBytes) {
        // Only what the kernel will not take counts against the client.
        writeQueued();
        if (m_outputBytes > MaxQueuedBytes)
            cut();
        return;
    }
    account();
    if (m_outputBytes > HoldBytes && !m_givenUp && m_flusher.underPressure()) {
        ClientConnection *speaker = m_flusher.serving();
        if (speaker && speaker != this)
            speaker->holdFor(this);
    }
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        m_flusher.schedule(this);
    }
}

void ClientConnection::flush()
{
    m_flushScheduled = false;
    writeQueued();
}

void ClientConnection::close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_loginTimer->stop();
    m_partialLineTimer->stop();
    QTimer::singleShot(CloseGraceMs, this, &ClientConnection::cut);
    if (!outputPending())
        closeOutput();
}

void ClientConnection::loggedIn()
{
    m_loginTimer->stop();
}

void ClientConnection::pauseFor(int ms, std::function<void()> then)
{
    m_paused = true;
    m_readNotifier->setEnabled(false);
    QTimer::singleShot(ms, this, [this, then = std::move(then)] {
        m_paused = false;
        if (m_closing)
            return;
        then();
        if (m_closing)
            return;
        m_readNotifier->setEnabled(true);
        serveLines();
    });
}

void ClientConnection::holdFor(ClientConnection *listener)
{
    if (m_heldBy || m_closing)
        return;
    m_heldBy = listener;
    listener->m_holding.emplace_back(this);
    if (!listener->m_holdTimer) {
        listener->m_holdTimer = new QTimer(listener);
        listener->m_holdTimer->setSingleShot(true);
        connect(listener->m_holdTimer, &QTimer::timeout, listener, [listener] {
            // Taking nothing for so long, even with its speakers held, is
            // not being slow: this listener holds no one again, and the
            // queue limit decides its fate.
            listener->m_givenUp = true;
            listener->releaseSpeakers();
        });
    }
    if (!listener->m_holdTimer->isActive())
        listener->m_holdTimer->start(HoldGraceMs);
}

void ClientConnection::release()
{
    m_heldBy = nullptr;
    if (m_closing)
        return;
    // Served from the loop, not from inside the listener's write.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_heldBy || m_closing || m_paused)
                return;
            serveLines();
        },
        Qt::QueuedConnection);
}

void ClientConnection::releaseSpeakers()
{
    if (m_holdTimer)
        m_holdTimer->stop();
    std::vector<QPointer<ClientConnection>> holding;
    holding.swap(m_holding);
    for (const QPointer<ClientConnection> &speaker : holding) {
        if (speaker && speaker->m_heldBy == this)
            speaker->release();
    }
}

void ClientConnection::updateReading()
{
    if (!m_readNotifier || m_closing || m_paused)
        return;
    // A held connection is still read, so its lines are known by when
    // they came; past a bound the rest waits in its socket.
    const bool reading = !m_heldBy || m_requests.buffered() < HeldReadBytes;
    if (m_readNotifier->isEnabled() != reading)
        m_readNotifier->setEnabled(reading);
}

void ClientConnection::account()
{
    m_flusher.addQueued(m_outputBytes - m_accountedBytes);
    m_accountedBytes = m_outputBytes;
}

void ClientConnection::readInput()
{
    thread_local std::vector<char> buffer(ReadChunkBytes);
    const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (got <= 0) {
        scheduleFinish();
        return;
    }
    // Once closing, what the client still sends is not served.
    if (m_closing)
        return;

    const char *begin = buffer.data();
    const char *end = begin + got;
    // The time limit runs for the line that is unfinished now; a finished
    // line starts it afresh.
    if (end[-1] == '\n')
        m_partialLineTimer->stop();
    else if (!m_partialLineTimer->isActive() || std::find(begin, end, '\n') != end)
        m_partialLineTimer->start();
    m_requests.append(begin, got, steadyNowNs());
    serveLines();
}

void ClientConnection::serveLines()
{
    QByteArray line;
    while (!m_closing && !m_paused && !m_heldBy) {
        const RequestFramer::Next next = m_requests.next(line);
        if (next == RequestFramer::Next::TooLong) {
            emit lineTooLong();
            return;
        }
        if (next == RequestFramer::Next::NeedMore)
            break;
        m_flusher.setServing(this);
        emit lineReceived(line, m_requests.lineArrivedNs());
        m_flusher.setServing(nullptr);
    }
    updateReading();
}

void ClientConnection::writeQueued()
{
    writeOut();
    afterWrite();
}

void ClientConnection::flushWritten()
{
    m_flushScheduled = false;
    afterWrite();
}

void ClientConnection::writeOut()
{
    if (m_fd < 0 || m_outputClosed)
        return;
    iovec parts[WriteBatch];
    while (outputPending()) {
        int count = 0;
        qint64 offered = 0;
        for (std::size_t i = m_outputHead; i < m_output.size() && count < WriteBatch; ++i, ++count) {
            const QByteArray &line = m_output[i];
            const qint64 skip = count == 0 ? m_outputOffset : 0;
            parts[count].iov_base = const_cast<char *>(line.constData() + skip);
            parts[count].iov_len = static_cast<size_t>(line.size() - skip);
            offered += line.size() - skip;
        }
        const ssize_t written = ::writev(m_fd, parts, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                m_writeFailed = true;
            return;
        }
        m_outputBytes -= written;
        qint64 left = written + m_outputOffset;
        while (outputPending() && left >= m_output[m_outputHead].size()) {
            left -= m_output[m_outputHead].size();
            ++m_outputHead;
        }
        m_outputOffset = left;
        if (written < offered)
            return;
    }
}

void ClientConnection::afterWrite()
{
    if (m_fd < 0 || m_outputClosed)
        return;
    if (m_writeFailed) {
        cut();
        return;
    }
    const bool progressed = m_outputBytes < m_accountedBytes;
    account();
    keepUnsent();
    if (!outputPending()) {
        if (m_output.capacity() > KeptEntries)
            std::vector<QByteArray>().swap(m_output);
        else
            m_output.clear(); // keeps its room for the next pass
        m_outputHead = 0;
    } else if (m_outputHead > 1024) {
        m_output.erase(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(m_outputHead));
        m_outputHead = 0;
    }
    m_unkeptFrom = m_output.size();
    if (!m_holding.empty()) {
        if (m_outputBytes <= HoldBytes / 2)
            releaseSpeakers();
        else if (progressed)
            m_holdTimer->start(); // the grace counts from the last progress
    }
    // Wait for room only while there is something to write.
    const bool waiting = outputPending();
    if (m_waitingForRoom != waiting)
        setWaitingForRoom(waiting);
    if (!waiting && m_closing && !m_finishScheduled)
        closeOutput();
}

void ClientConnection::setWaitingForRoom(bool waiting)
{
    // Kept here as well: asking the notifier costs a visit to its private
    // data, once per connection per pass.
    m_waitingForRoom = waiting;
    m_writeNotifier->setEnabled(waiting);
}

void ClientConnection::keepUnsent()
{
    // What waits beyond this pass needs a reference of its own: the
    // flusher lets its held lines go once the pass's writes are done.
    for (std::size_t i = std::max(m_outputHead, m_unkeptFrom); i < m_output.size(); ++i) {
        QByteArray &line = m_output[i];
        if (!line.data_ptr().d_ptr())
            line = m_flusher.heldLine(line.constData());
    }
}

void ClientConnection::closeOutput()
{
    // A half close lets the last lines arrive; the client's own close then
    // ends the connection (or the grace period does).
    m_outputClosed = true;
    releaseSpeakers();
    setWaitingForRoom(false);
    m_readNotifier->setEnabled(true);
    ::shutdown(m_fd, SHUT_WR);
}

void ClientConnection::cut()
{
    m_closing = true;
    m_output.clear();
    m_outputHead = 0;
    m_unkeptFrom = 0;
    m_outputBytes = 0;
    m_outputOffset = 0;
    account();
    releaseSpeakers();
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    scheduleFinish();
}

void ClientConnection::scheduleFinish()
{
    if (m_finishScheduled)
        return;
    m_finishScheduled = true;
    m_closing = true;
    // The descriptor stays readable at its end; nothing more is wanted.
    if (m_readNotifier) {
        m_readNotifier->setEnabled(false);
        setWaitingForRoom(false);
    }
    m_loginTimer->stop();
    m_partialLineTimer->stop();
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}
