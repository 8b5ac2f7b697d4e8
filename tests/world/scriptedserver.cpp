/*
 * Plays a list of steps against a client from a thread of its own, recording the request lines it
 * reads. The constructor starts run and returns once the listen attempt is over; run accepts a
 * connection, hands each step to runStep until one fails, then lets drain read on. The sockets and
 * m_buffer belong to that thread, while the test sees its progress through atomics and the
 * mutex-guarded m_requests. Waits without a step limit go through waitReadable, which the
 * destructor can interrupt.
 */
#include "scriptedserver.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/eventfd.h>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace {
constexpr int StepTimeoutMs = 5000;
} // namespace

ScriptedServer::Step ScriptedServer::welcome()
{
    const QJsonObject welcome{{QStringLiteral("ev"), QStringLiteral("welcome")},
                              {QStringLiteral("proto"), 1},
                              {QStringLiteral("universe"), QStringLiteral("Fake")},
                              {QStringLiteral("nonce"), QLatin1StringView(Nonce)}};
    return send(QJsonDocument(welcome).toJson(QJsonDocument::Compact) + '\n');
}

// m_wake is made before start, because run may wait on it at once. The semaphore holds the caller
// until run has stored m_port, so port() is settled on return.
ScriptedServer::ScriptedServer(QList<Step> script, quint16 port)
    : m_script(std::move(script)), m_wantedPort(port), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    start();
    m_ready.acquire();
}

ScriptedServer::~ScriptedServer()
{
    // The flag is set before the write, so a woken thread finds it true. Nothing reads the eventfd
    // back, so it stays readable: a poll begun after the signal returns at once too. It may be
    // closed only after wait(), when the thread no longer uses it.
    m_stop = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    wait();
    ::close(m_wake);
}

bool ScriptedServer::waitReadable(int fd, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // poll skips a negative descriptor and leaves its revents 0, so with fd -1 only m_wake or
        // the timeout ends the wait.
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {m_wake, POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), int(deadline.remainingTime()));
        // An interrupted poll is repeated with the time that remains, not the full timeout.
        if (ready >= 0 || errno != EINTR)
            return ready > 0 && fds[0].revents != 0 && !m_stop;
    }
}

QList<QByteArray> ScriptedServer::requestLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList ScriptedServer::requestOps() const
{
    QStringList ops;
    // requestLines hands back a copy taken under the lock, so the parsing does not hold up the
    // server's thread.
    for (const QByteArray &line : requestLines())
        ops << QJsonDocument::fromJson(line).object().value(QLatin1StringView("op")).toString();
    return ops;
}

void ScriptedServer::run()
{
    QTcpServer server;
    m_server = &server;
    const bool ok = server.listen(QHostAddress::LocalHost, m_wantedPort);
    m_port = ok ? server.serverPort() : 0;
    m_ready.release();
    if (ok && acceptNext()) {
        for (const Step &step : std::as_const(m_script)) {
            if (!runStep(step))
                break;
        }
        // Also set when a step failed and cut the script short: it says that no more steps will
        // run, not that all succeeded.
        m_scriptDone = true;
        drain();
    }
    delete m_socket;
    m_socket = nullptr;
    m_server = nullptr;
}

bool ScriptedServer::acceptNext()
{
    while (!m_stop) {
        if (m_server->waitForNewConnection(0)) {
            // The previous connection is kept until the next one is here, so an Accept step does
            // not itself cut it beforehand.
            delete m_socket;
            m_socket = m_server->nextPendingConnection();
            // Taken from the server object, so that m_socket alone decides when the connection is
            // deleted.
            m_socket->setParent(nullptr);
            m_buffer.clear();
            return true;
        }
        waitReadable(int(m_server->socketDescriptor()), -1);
    }
    return false;
}

bool ScriptedServer::runStep(const Step &step)
{
    switch (step.kind) {
    case Step::Kind::Send:
        m_socket->write(step.bytes);
        // The thread runs no event loop, so the written bytes need this wait to go out.
        m_socket->waitForBytesWritten(StepTimeoutMs);
        return true;
    case Step::Kind::Read: {
        QByteArray line;
        return readLine(line, StepTimeoutMs);
    }
    case Step::Kind::Reply: {
        QByteArray line;
        if (!readLine(line, StepTimeoutMs))
            return false;
        QJsonObject reply = step.extra;
        // Inserted after the extra fields, so re and rc win over members of the same name there.
        reply.insert(QStringLiteral("re"),
                     QJsonDocument::fromJson(line).object().value(QLatin1StringView("id")));
        reply.insert(QStringLiteral("rc"), step.rc);
        m_socket->write(step.bytes + QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        m_socket->waitForBytesWritten(StepTimeoutMs);
        return true;
    }
    case Step::Kind::Close:
        m_socket->disconnectFromHost();
        // The disconnect may already be complete, and waitForDisconnected must not be called on an
        // unconnected socket.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(StepTimeoutMs);
        return true;
    case Step::Kind::Pause: QThread::msleep(static_cast<unsigned long>(step.ms)); return true;
    case Step::Kind::Accept: return acceptNext();
    case Step::Kind::Stall: waitReadable(-1, -1); return false;
    case Step::Kind::Call: step.call(); return true;
    }
    return false;
}

bool ScriptedServer::readLine(QByteArray &line, int timeoutMs)
{
    // The buffer is checked before the deadline, so a timeout of 0 still yields lines already
    // received; drain relies on this.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_stop) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            QMutexLocker lock(&m_mutex);
            m_requests << line;
            return true;
        }
        if (deadline.hasExpired() ||
            (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0))
            return false;
        // The wait is done by poll, not by the socket, because only poll watches m_wake as well.
        if (m_socket->bytesAvailable() == 0 &&
            waitReadable(int(m_socket->socketDescriptor()), int(deadline.remainingTime())))
            m_socket->waitForReadyRead(0); // takes in what (or the close that) woke us
        m_buffer.append(m_socket->readAll());
    }
    return false;
}

// After the script: keep reading, so the test can see what the client sent
// last and whether it closed.
void ScriptedServer::drain()
{
    QByteArray line;
    while (!m_stop) {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            // Bytes that came before the close are recorded first and m_clientClosed is set last,
            // so a test that sees the flag finds every complete line in m_requests.
            m_buffer.append(m_socket->readAll());
            while (readLine(line, 0)) {
            }
            m_clientClosed = true;
            return;
        }
        readLine(line, -1);
    }
}
