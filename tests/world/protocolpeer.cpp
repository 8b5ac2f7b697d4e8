/*
 * Speaks a line-based JSON protocol over blocking calls. readMessage cuts one newline-ended object
 * at a time out of m_buffer; request and waitForEvent both draw on it and keep events they were
 * not asked for in m_events. connectTo must come first, since the nonce from the welcome goes into
 * the login proof in enterAs.
 */
#include "protocolpeer.h"

#include "world/loginproof.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>

bool ProtocolPeer::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(WaitMs))
        return false;
    const std::optional<QJsonObject> welcome = waitForEvent(QStringLiteral("welcome"));
    if (!welcome)
        return false;
    m_nonce = welcome->value(QLatin1StringView("nonce")).toString().toLatin1();
    return true;
}

QJsonObject ProtocolPeer::request(const QString &op, QJsonObject fields)
{
    const qint32 id = ++m_lastId;
    fields.insert(QStringLiteral("op"), op);
    fields.insert(QStringLiteral("id"), id);
    m_socket.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject message;
    while (readMessage(message)) {
        // Replies to other ids are dropped: if request 3 timed out, its late reply is skipped
        // while 4 is awaited.
        if (message.contains(QLatin1StringView("re"))) {
            if (message.value(QLatin1StringView("re")).toInt() == id)
                return message;
        } else {
            m_events << message;
        }
    }
    return {};
}

qint32 ProtocolPeer::enterAs(qint32 citizen, const QString &password, const QString &world)
{
    const QJsonObject login =
        request(QStringLiteral("login"),
                {{QStringLiteral("citizen"), citizen},
                 {QStringLiteral("proof"), QString::fromLatin1(loginProof(password, m_nonce))},
                 {QStringLiteral("bot"), false}});
    // A missing rc, as in the empty object of a timed-out request, becomes -1 and counts as a
    // failure.
    if (login.value(QLatin1StringView("rc")).toInt(-1) != 0)
        return 0;
    const QJsonObject enter = request(QStringLiteral("enter"), {{QStringLiteral("world"), world}});
    if (enter.value(QLatin1StringView("rc")).toInt(-1) != 0)
        return 0;
    return enter.value(QLatin1StringView("session")).toInt();
}

std::optional<QJsonObject> ProtocolPeer::waitForEvent(const QString &ev)
{
    // Kept events are searched first, oldest first; one that arrived during a request would
    // otherwise be waited for in vain.
    for (qsizetype i = 0; i < m_events.size(); ++i) {
        if (m_events.at(i).value(QLatin1StringView("ev")).toString() == ev)
            return m_events.takeAt(i);
    }
    QJsonObject message;
    while (readMessage(message)) {
        if (message.value(QLatin1StringView("ev")).toString() == ev)
            return message;
        m_events << message;
    }
    return std::nullopt;
}

bool ProtocolPeer::readMessage(QJsonObject &message)
{
    // The limit covers one message, so a caller that reads several can wait longer than WaitMs in
    // total.
    const QDeadlineTimer deadline(WaitMs);
    while (true) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            message = QJsonDocument::fromJson(m_buffer.left(end)).object();
            m_buffer.remove(0, end + 1);
            return true;
        }
        if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        m_socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        m_buffer.append(m_socket.readAll());
    }
}
