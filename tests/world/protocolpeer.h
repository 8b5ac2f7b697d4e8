#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>

#include <optional>

// A person (or administrator) on the universe, speaking the protocol over a
// plain socket with blocking waits; the other side for the bot under test.
class ProtocolPeer final
{
public:
    static constexpr int WaitMs = 5000;

    // Connects and reads the welcome.
    bool connectTo(quint16 port);
    // Sends a request and returns its reply (empty after WaitMs); events
    // read meanwhile are kept for waitForEvent.
    QJsonObject request(const QString &op, QJsonObject fields = {});
    // Logs in as a person and enters world; returns the session, 0 on failure.
    qint32 enterAs(qint32 citizen, const QString &password, const QString &world);
    // The first kept or arriving event named ev, taken out of the kept ones.
    std::optional<QJsonObject> waitForEvent(const QString &ev);

private:
    bool readMessage(QJsonObject &message);

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_nonce;
    QList<QJsonObject> m_events;
    qint32 m_lastId = 0;
};
