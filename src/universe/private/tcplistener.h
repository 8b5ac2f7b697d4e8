#pragma once

#include <QHostAddress>
#include <QObject>

class QSocketNotifier;
class QTimer;

// The server's listening socket on a plain descriptor. Hands each accepted
// connection on as a non-blocking descriptor with TCP keepalive on (see
// tcpkeepalive.h), whichever event loop serves it. Connections never take
// the last descriptors the process may open: one that lands in that
// reserve is refused with `refusal` and closed, so the process keeps room
// for its own needs (the sanitizers open a pipe to test memory, and abort
// without it). Should descriptors run out all the same (the system's table
// is full, or something else took the reserve), a spare one, kept open for
// the purpose, is given up to take the waiting connection, which is
// refused too, so the kernel's queue drains instead of waking the loop
// again and again.
class TcpListener final : public QObject
{
    Q_OBJECT

public:
    explicit TcpListener(QObject *parent = nullptr);
    ~TcpListener() override;

    bool listen(const QHostAddress &address, quint16 port);
    // Stops listening: later connections are refused by the system.
    void close();
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }

    // The line sent to a connection that is refused for want of room.
    void setRefusal(const QByteArray &line) { m_refusal = line; }
    // Writes the refusal to a fresh connection and closes it.
    void refuse(int fd) const;

signals:
    // A new connection; the receiver owns the descriptor.
    void accepted(int fd);

private:
    void acceptPending();
    // Whether a connection was waiting to be refused.
    bool refuseOneWithoutDescriptors();
    void pause();

    int m_fd = -1;
    int m_spareFd = -1;
    // Descriptors from this number on are the reserve.
    int m_ceiling = 0;
    quint16 m_port = 0;
    QString m_error;
    QByteArray m_refusal;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_resume = nullptr;
};
