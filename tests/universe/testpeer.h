#pragma once

#include "world/lineframer.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>

class QTcpSocket;
class UniverseServer;

// A protocol client for the server tests: real loopback socket, every line
// it gets kept in order, waits bounded by QTest::qWaitFor.
class TestPeer final : public QObject
{
    Q_OBJECT

public:
    static constexpr int WaitMs = 5000;

    explicit TestPeer(QObject *parent = nullptr);

    // Connects and waits for the welcome.
    bool connectTo(quint16 port);
    QJsonObject welcome() const { return m_welcome; }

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
    bool isConnected() const;
    QTcpSocket *socket() const { return m_socket; }

private:
    void readLines();

    QTcpSocket *m_socket = nullptr;
    LineFramer m_framer;
    QJsonObject m_welcome;
    QList<QJsonObject> m_received;
    qint32 m_nextId = 1;
};

// The configuration the server tests run on.
QByteArray testUniverseJson();
