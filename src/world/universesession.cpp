#include "universesession.h"

#include "private/hostresolver.h"
#include "private/waitstop.h"
#include "requesttext.h"
#include "resultcodes.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
Q_LOGGING_CATEGORY(lcSession, "tevo.world")

QString peerText(const QHostAddress &address, quint16 port)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

qint64 monotonicMs()
{
    return QDeadlineTimer::current().deadline();
}

void setUnacknowledgedTimeout(qintptr descriptor, int ms)
{
    const unsigned int value = unsigned(ms);
    if (::setsockopt(int(descriptor), IPPROTO_TCP, TCP_USER_TIMEOUT, &value, sizeof value) != 0)
        qCInfo(lcSession) << "cannot set TCP_USER_TIMEOUT; only the keepalive ping watches this line";
}
} // namespace

UniverseSession::UniverseSession(EventSink events, LossSink losses, QObject *parent)
    : QObject(parent), m_events(std::move(events)), m_losses(std::move(losses))
{
    m_keepalive.setSingleShot(true);
    connect(&m_keepalive, &QTimer::timeout, this, &UniverseSession::checkKeepalive);
    m_unread.setSingleShot(true);
    connect(&m_unread, &QTimer::timeout, this, &UniverseSession::checkUnread);
    m_paceWait.setSingleShot(true);
    connect(&m_paceWait, &QTimer::timeout, this, &UniverseSession::sendHeld);
    m_flushSoon.setSingleShot(true);
    connect(&m_flushSoon, &QTimer::timeout, this, &UniverseSession::flush);
}

UniverseSession::~UniverseSession()
{
    close(true);
}

bool UniverseSession::isConnected() const
{
    return m_state == State::Open && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

qint32 UniverseSession::open(const QString &host, quint16 port)
{
    if (m_state != State::Idle)
        close(true);
    const qint32 rc = connectSocket(host, port);
    if (rc != ResultCode::Success) {
        qCInfo(lcSession).noquote() << "cannot connect to" << host << port << "code" << rc;
        close(false);
        return rc;
    }
    m_state = State::Open;
    m_peer = peerText(m_socket->peerAddress(), m_socket->peerPort());
    startKeepalive();
    return ResultCode::Success;
}

qint32 UniverseSession::connectSocket(const QString &host, quint16 port)
{
    m_socket = new QTcpSocket(this);
    m_host = host;
    m_port = port;
    m_state = State::Connecting;
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { readAvailable(true); });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_lastTakenMs = monotonicMs(); });
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { lose(QStringLiteral("closed by the server")); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A bounded wait that ran out reports itself as an error too; the
        // connection is fine and the caller decides what the timeout means.
        if (error == QAbstractSocket::SocketTimeoutError)
            return;
        lose(m_socket ? m_socket->errorString() : QString());
    });

    // The look-up and the connect share the connect time limit.
    const QDeadlineTimer connectDeadline(m_times.connectMs);
    const std::optional<QHostAddress> address = resolveHost(host, m_times.connectMs);
    if (!address)
        return ResultCode::NoConnection;
    // Unbuffered: what the kernel takes at once never passes through a
    // buffer of Qt's, which would keep its block (tens of kilobytes) for
    // every bot for the rest of the run. The lines of a pass still leave
    // in one write: they gather in m_outgoing until the flush.
    m_socket->connectToHost(*address, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!waitForConnect(connectDeadline))
        return ResultCode::NoConnection;
    setUnacknowledgedTimeout(m_socket->socketDescriptor(), m_times.unacknowledgedMs);
    const QDeadlineTimer deadline(m_times.replyMs);
    while (m_nonce.isEmpty()) {
        if (m_state != State::Connecting)
            return ResultCode::ConnectionLost;
        if (!waitForLine(deadline))
            return ResultCode::Timeout;
    }
    if (m_state != State::Connecting)
        return ResultCode::ConnectionLost;
    return ResultCode::Success;
}

bool UniverseSession::waitForConnect(const QDeadlineTimer &deadline)
{
    // waitForConnected gives the attempt up when its time runs out, so it
    // cannot wait in slices; the descriptor is watched until the connect
    // has an outcome, which waitForConnected then only collects.
    while (m_socket && m_socket->state() == QAbstractSocket::ConnectingState) {
        if (WaitStop::requested() || deadline.hasExpired())
            return false;
        pollfd watched{int(m_socket->socketDescriptor()), POLLOUT, 0};
        if (watched.fd < 0)
            break;
        if (::poll(&watched, 1, int(std::min<qint64>(deadline.remainingTime(), WaitStop::SliceMs))) != 0)
            break;
    }
    return m_socket && m_socket->waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)));
}

void UniverseSession::close(bool sayBye)
{
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            // What was queued leaves before the hang-up, as it always did.
            if (sayBye && m_state == State::Open)
                m_outgoing += requestLine(QStringLiteral("bye"), nextId());
            if (!m_outgoing.isEmpty())
                socket->write(m_outgoing);
            socket->flush();
        }
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            // Written data still leaving: let it go, but not forever.
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(m_times.replyMs, socket, &QObject::deleteLater);
        }
    }
    m_state = State::Idle;
    m_peer.clear();
    m_stream.reset();
    m_nonce.clear();
    m_awaitedId = 0;
    m_awaitedReply.reset();
    m_timedOut.clear();
    m_keepalive.stop();
    m_pingSentMs.reset();
    m_unread.stop();
    m_paceWait.stop();
    m_queue.clear();
    m_outgoing.clear();
    m_flushSoon.stop();
    ++m_serial;
}

qint32 UniverseSession::openState() const
{
    switch (m_state) {
    case State::Idle:
    case State::Connecting: return ResultCode::NoSession;
    case State::Lost: return ResultCode::ConnectionLost;
    case State::Open: break;
    }
    return ResultCode::Success;
}

qint32 UniverseSession::send(const QString &op, const QJsonObject &fields, qint32 *id, SendQueue::Kind kind)
{
    if (const qint32 rc = openState())
        return rc;
    const qint32 requestId = nextId();
    return queueLine(requestLine(op, requestId, fields), requestId, id, kind);
}

qint32 UniverseSession::sendText(QByteArrayView op, QByteArrayView fieldsBefore, const QString &text,
                                 SendQueue::Kind kind)
{
    if (const qint32 rc = openState())
        return rc;
    const qint32 requestId = nextId();
    return queueLine(RequestText::line(op, requestId, fieldsBefore, RequestText::cachedJsonString(text)),
                     requestId, nullptr, kind);
}

qint32 UniverseSession::queueLine(const QByteArray &line, qint32 requestId, qint32 *id, SendQueue::Kind kind)
{
    // The server would close the connection on a longer line.
    if (line.size() > LineFramer::MaxLineBytes)
        return ResultCode::BadRequest;
    switch (m_queue.offer(kind, line, unsent(), QDeadlineTimer::current().deadlineNSecs())) {
    case SendQueue::Verdict::Refused: return ResultCode::TooFast;
    case SendQueue::Verdict::Held:
        if (m_queue.waitsForPace() && !m_paceWait.isActive())
            m_paceWait.start(1);
        return ResultCode::Success;
    case SendQueue::Verdict::Send: break;
    }
    if (!writeLine(line))
        return ResultCode::ConnectionLost;
    // A request that waits for its reply goes out now (with whatever was
    // queued before it, in order); the rest, the relay's says and whispers,
    // wait in m_outgoing until control returns to the event loop, so a
    // pass's lines leave in one write instead of one write each.
    if (id) {
        flush(); // may notice a broken connection and end it
        if (m_state == State::Lost)
            return ResultCode::ConnectionLost;
    }
    if (id)
        *id = requestId;
    return ResultCode::Success;
}

void UniverseSession::flush()
{
    if (m_state != State::Open || !m_socket)
        return;
    if (!m_outgoing.isEmpty()) {
        // Given up, not kept: an idle bot holds no buffer of its own either.
        const QByteArray lines = std::exchange(m_outgoing, QByteArray());
        if (m_socket->write(lines) != lines.size()) {
            lose(QStringLiteral("write failed"));
            return;
        }
    }
    // What the kernel did not take waits in Qt's buffer.
    if (m_socket->bytesToWrite() > 0)
        m_socket->flush();
}

qint64 UniverseSession::unsent() const
{
    return m_outgoing.size() + (m_socket ? m_socket->bytesToWrite() : 0);
}

bool UniverseSession::writeLine(const QByteArray &line)
{
    if (unsent() == 0) {
        // The wait for the universe to take what is queued starts now.
        m_lastTakenMs = monotonicMs();
        if (!m_unread.isActive())
            m_unread.start(m_times.unreadMs);
    }
    m_outgoing += line;
    if (!m_flushSoon.isActive())
        m_flushSoon.start(0);
    m_queue.sent(line.size());
    return true;
}

void UniverseSession::sendHeld()
{
    const qint64 now = QDeadlineTimer::current().deadlineNSecs();
    while (m_state == State::Open && m_socket) {
        const std::optional<QByteArray> line = m_queue.takeDue(now);
        if (!line || !writeLine(*line))
            break;
    }
    // The pace gives a few lines a millisecond; replies bring the rest.
    if (m_state == State::Open && m_queue.waitsForPace() && !m_paceWait.isActive())
        m_paceWait.start(1);
}

qint32 UniverseSession::request(const QString &op, const QJsonObject &fields, ServerMessage *reply)
{
    // The program issues each login step twice; a universe that let the
    // first wait run out is not given a second one.
    const QByteArray key = requestLine(op, 0, fields);
    if (key == m_timedOut && m_state == State::Open)
        return ResultCode::Timeout;
    m_timedOut.clear();
    qint32 id = 0;
    if (const qint32 rc = send(op, fields, &id))
        return rc;
    m_awaitedId = id;
    m_awaitedReply.reset();
    const QDeadlineTimer deadline(m_times.replyMs);
    qint32 rc = ResultCode::Success;
    while (!m_awaitedReply && rc == ResultCode::Success) {
        if (m_state != State::Open)
            rc = ResultCode::ConnectionLost;
        else if (!waitForLine(deadline))
            rc = ResultCode::Timeout; // a late reply is dropped when it comes
    }
    m_awaitedId = 0;
    if (rc == ResultCode::Timeout)
        m_timedOut = key;
    if (m_awaitedReply) {
        *reply = *m_awaitedReply;
        rc = reply->rc;
        m_awaitedReply.reset();
    }
    return rc;
}

bool UniverseSession::waitForLine(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0 || !m_socket || WaitStop::requested())
        return false;
    // The one sanctioned blocking wait: this socket only, no event loop,
    // in slices so a stop request is seen at once. readyRead, disconnected
    // and errorOccurred are emitted from inside it.
    QTcpSocket *socket = m_socket;
    if (!socket->waitForReadyRead(static_cast<int>(std::min<qint64>(left, WaitStop::SliceMs))) && m_socket &&
        m_socket->state() != QAbstractSocket::ConnectedState)
        lose(QStringLiteral("connection closed"));
    readAvailable(false);
    return true;
}

void UniverseSession::readAvailable(bool notified)
{
    if (!m_socket)
        return;
    // Unbuffered, so bytesAvailable() asks the kernel: one read takes all
    // there is. Nothing to read after a read notification is the end of
    // the stream, which the read finds and an unbuffered socket reports by
    // its state alone.
    const qint64 available = m_socket->bytesAvailable();
    if (available == 0 && !notified)
        return;
    const QByteArray bytes = m_socket->read(std::max<qint64>(available, 1));
    if (bytes.isEmpty()) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            lose(QStringLiteral("closed by the server"));
        return;
    }
    m_lastReceivedMs = monotonicMs();
    m_stream.append(bytes);
    ServerMessage message;
    while (m_socket && m_stream.next(message))
        handleMessage(message);
    if (m_stream.fault() != ServerStream::Fault::None)
        lose(faultText(m_stream.fault()));
}

void UniverseSession::handleMessage(const ServerMessage &message)
{
    using Kind = ServerMessage::Kind;
    switch (message.kind) {
    case Kind::Reply:
        if (m_awaitedId != 0 && message.replyId == m_awaitedId)
            m_awaitedReply = message;
        // Each reply shows the universe took one more request: room for
        // what the queue held back.
        m_queue.answered();
        if (m_queue.heldBytes() > 0)
            sendHeld();
        return; // replies of calls that did not wait end here
    case Kind::Welcome:
        if (m_state == State::Connecting && m_nonce.isEmpty())
            m_nonce = message.nonce;
        return;
    case Kind::Error:
        qCInfo(lcSession).noquote() << "server error" << message.rc << message.text;
        // A universe that is stopping closes next anyway; the session need
        // not wait for the close to reach it.
        if (message.rc == ResultCode::ShuttingDown)
            lose(QStringLiteral("the universe is shutting down"));
        return; // otherwise the server closes next; that close ends the session
    case Kind::ScreenedChat: return;
    default: m_events(message); return;
    }
}

void UniverseSession::lose(const QString &why)
{
    if (m_state == State::Idle || m_state == State::Lost)
        return;
    // A connection open() never completed was no session the owner knew
    // of; open() reports its failure itself.
    const bool announce = m_state == State::Open;
    m_state = State::Lost;
    m_keepalive.stop();
    m_pingSentMs.reset();
    m_unread.stop();
    m_paceWait.stop();
    m_queue.clear();
    m_outgoing.clear();
    m_flushSoon.stop();
    if (QTcpSocket *socket = m_socket) {
        // Often inside one of the socket's own signals: let Qt finish
        // with it first; its destructor closes the connection.
        m_socket = nullptr;
        socket->disconnect(this);
        socket->deleteLater();
    }
    if (announce) {
        qCInfo(lcSession).noquote() << "universe connection to" << m_host << m_port << "lost:" << why;
        m_losses(ResultCode::ConnectionLost);
    }
}

qint32 UniverseSession::nextId()
{
    m_lastId = m_lastId == std::numeric_limits<qint32>::max() ? 1 : m_lastId + 1;
    return m_lastId;
}

void UniverseSession::startKeepalive()
{
    m_lastReceivedMs = monotonicMs();
    m_pingSentMs.reset();
    m_keepalive.start(m_times.keepaliveIdleMs);
}

void UniverseSession::checkKeepalive()
{
    if (m_state != State::Open)
        return;
    const qint64 now = monotonicMs();
    if (m_pingSentMs) {
        // Anything at all since the ping shows the line alive, the reply
        // itself or a line that overtook it.
        if (m_lastReceivedMs < *m_pingSentMs) {
            const qint64 waited = now - *m_pingSentMs;
            if (waited >= m_times.keepaliveAnswerMs) {
                lose(QStringLiteral("no sign of life %1 ms after a keepalive ping").arg(waited));
                return;
            }
            m_keepalive.start(int(m_times.keepaliveAnswerMs - waited));
            return;
        }
        m_pingSentMs.reset();
    }
    const qint64 quiet = now - m_lastReceivedMs;
    if (quiet < m_times.keepaliveIdleMs) {
        m_keepalive.start(int(m_times.keepaliveIdleMs - quiet));
        return;
    }
    // A ping that finds the buffer full waits for an answer all the same:
    // a universe that neither reads nor says a word is dead either way.
    const qint32 rc = send(QStringLiteral("ping"), {});
    if (rc != ResultCode::Success && rc != ResultCode::TooFast)
        return; // the send ended the session itself
    m_pingSentMs = now;
    m_keepalive.start(m_times.keepaliveAnswerMs);
}

void UniverseSession::checkUnread()
{
    if (m_state != State::Open || !m_socket || unsent() == 0)
        return; // the next request to wait starts the watch again
    const qint64 waited = monotonicMs() - m_lastTakenMs;
    if (waited >= m_times.unreadMs) {
        lose(QStringLiteral("the universe stopped reading what the bot sends: %1 bytes waited %2 ms")
                 .arg(unsent())
                 .arg(waited));
        return;
    }
    m_unread.start(int(m_times.unreadMs - waited));
}
