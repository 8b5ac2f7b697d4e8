#pragma once

#include "world/lineframer.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class QTcpSocket;

// The tests' one protocol client (a person, a bot or an administrator): a
// real loopback socket, every line it gets kept in order. Waits end on the
// socket's own signals, bounded by a timeout, never by polling.
class TestPeer final : public QObject
{
    Q_OBJECT

public:
    static constexpr int WaitMs = 5000;

    explicit TestPeer(QObject *parent = nullptr);

    // Connects and waits for the welcome; false as soon as the server
    // refuses or closes instead.
    bool connectTo(quint16 port, const QHostAddress &host = QHostAddress(QHostAddress::LocalHost));
    // Connects without waiting; answered() holds once the server's first
    // line (a welcome or a refusal) has come, or the connection has ended.
    void startConnect(quint16 port, const QHostAddress &host = QHostAddress(QHostAddress::LocalHost));
    bool answered() const;
    QJsonObject welcome() const { return m_welcome; }
    // The nonce the next login proof must use: the welcome's, or the one
    // a failed login's reply brought.
    QByteArray nonce() const { return m_nonce; }

    qint32 send(QJsonObject request);
    void sendRaw(const QByteArray &bytes);
    // Waits for the reply to `id`; an object without "rc" when none came.
    QJsonObject replyTo(qint32 id);
    // Sends and waits; the reply's rc, or -1 when none came.
    qint32 call(QJsonObject request, QJsonObject *reply = nullptr);

    bool login(qint32 citizen, const QString &password, bool bot = false, const QString &name = {});
    // Enters and becomes visible; the session, or 0.
    qint32 enterVisible(const QString &world);
    qint32 enter(const QString &world);

    // Takes the oldest event named `ev` not taken yet, waiting for it.
    std::optional<QJsonObject> takeEvent(const QString &ev, int waitMs = WaitMs);
    // Every message received so far, replies and events, in order.
    const QList<QJsonObject> &received() const { return m_received; }
    QList<QJsonObject> events(const QString &ev) const;
    void clearReceived() { m_received.clear(); }

    bool waitClosed(int waitMs = WaitMs);
    // Runs the event loop until `done` holds, rechecked whenever a line
    // arrives or the socket changes state; false on timeout.
    bool waitUntil(const std::function<bool()> &done, int waitMs = WaitMs);
    bool isConnected() const;
    QTcpSocket *socket() const { return m_socket; }
    // From now on what arrives is read and dropped: a flooding peer must
    // go on reading, or the server cuts it, without paying for every line.
    void discardIncoming() { m_discarding = true; }

signals:
    void changed();

private:
    void readLines();

    QTcpSocket *m_socket = nullptr;
    LineFramer m_framer;
    QJsonObject m_welcome;
    QByteArray m_nonce;
    QList<QJsonObject> m_received;
    qint32 m_nextId = 1;
    bool m_discarding = false;
};
