#include "clientconnection.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
// Bounds what one read pass takes in, so replies get a chance to leave
// before a pipelining client has piled up more work.
constexpr qint64 ReadChunkBytes = 256 * 1024;
// Past this much queued output, hand it to the kernel at once instead of
// waiting for the next event loop pass.
constexpr qint64 EagerFlushBytes = 64 * 1024;
} // namespace

ClientConnection::ClientConnection(QTcpSocket *socket, QByteArray nonce, QObject *parent)
    : QObject(parent), m_socket(socket), m_nonce(std::move(nonce))
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(ReadChunkBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientConnection::readLines);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientConnection::scheduleFinish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        m_closing = true;
        scheduleFinish();
    });
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        scheduleFinish();
}

void ClientConnection::send(const QByteArray &line)
{
    if (m_closing)
        return;
    m_socket->write(line);
    if (m_socket->bytesToWrite() > EagerFlushBytes)
        m_socket->flush();
    if (m_socket->bytesToWrite() > MaxQueuedBytes) {
        m_closing = true;
        // abort() reports the disconnection synchronously; doing it from the
        // event loop keeps the caller's fan-out undisturbed.
        QTimer::singleShot(0, this, [this] {
            m_socket->abort();
            scheduleFinish();
        });
    }
}

void ClientConnection::close()
{
    if (m_closing)
        return;
    m_closing = true;
    QTimer::singleShot(CloseGraceMs, this, [this] { m_socket->abort(); });
    m_socket->disconnectFromHost();
}

void ClientConnection::readLines()
{
    const QByteArray bytes = m_socket->readAll();
    // The framer drops its buffer once an unfinished line grows too long;
    // handing it the finished lines first still serves those before the
    // connection ends.
    const qsizetype finished = bytes.lastIndexOf('\n') + 1;
    for (const QByteArray &part : {bytes.left(finished), bytes.mid(finished)}) {
        if (m_closing)
            return;
        const bool fits = m_framer.append(part);
        QByteArray line;
        while (!m_closing && m_framer.takeLine(line))
            emit lineReceived(line);
        if (!m_closing && (!fits || m_framer.failed())) {
            emit lineTooLong();
            return;
        }
    }
}

void ClientConnection::scheduleFinish()
{
    if (m_finishScheduled)
        return;
    m_finishScheduled = true;
    m_closing = true;
    QTimer::singleShot(0, this, [this] { emit finished(); });
}
