#pragma once

#include "chatlines.h"
#include "world/defaultport.h"
#include "world/lineframer.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>

class QIODevice;
class QTcpSocket;

struct ChatOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = WorldProtocol::DefaultPort;
    qint32 citizen = 0;
    QString password;
    QString world;
};

// A person's session in one world: logs in, enters, becomes visible at the
// origin, prints every event as one line (see chatlines.h) and sends what
// the person types. Each printed line is flushed at once, since scripts
// read it through a pipe.
class ChatSession final : public QObject
{
    Q_OBJECT

public:
    ChatSession(ChatOptions options, QIODevice *output, QObject *parent = nullptr);

    void start();
    // One typed line, without its ending.
    void handleTyped(const QString &typed);

signals:
    // The session is over: 0 after /quit, 1 when the server refused or
    // went away (or said it is shutting down).
    void finished(int exitCode);

private:
    void readLines();
    void handleMessage(const QJsonObject &message);
    void handleReply(const QString &op, const QJsonObject &reply);
    // The line for an event, telling coming into or going out of view from
    // arriving and leaving where the client can (see chatlines.h).
    std::optional<QString> describeEvent(const QJsonObject &event);
    void request(QJsonObject request);
    void print(const QString &line);
    // The connection is gone, or as good as gone.
    void lose();
    void end(int exitCode);

    ChatOptions m_options;
    QIODevice *m_output = nullptr;
    QTcpSocket *m_socket = nullptr;
    LineFramer m_framer;
    QHash<qint32, QString> m_pending; // request id -> op
    qint32 m_nextId = 1;
    // The server's latest nonce: the welcome's, renewed by a failed login.
    QByteArray m_nonce;
    QStringList m_typedEarly;
    // Where this person stands, for the distances printed, and where each
    // state request not answered yet puts them.
    ChatLines::Where m_at;
    QHash<qint32, ChatLines::Where> m_moves;
    QSet<qint64> m_seen; // sessions that have been in view
    bool m_shown = false;
    // The add and delete events right after a move's reply are its news.
    bool m_afterOwnMove = false;
    bool m_entered = false;
    bool m_ended = false;
};
