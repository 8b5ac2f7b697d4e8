#include "chatsession.h"

#include "chatlines.h"
#include "world/loginproof.h"
#include "world/resultcodes.h"

#include <QFileDevice>
#include <QIODevice>
#include <QJsonDocument>
#include <QTcpSocket>

ChatSession::ChatSession(ChatOptions options, QIODevice *output, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_output(output), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &ChatSession::readLines);
    connect(m_socket, &QTcpSocket::disconnected, this, &ChatSession::lose);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            print(QStringLiteral("error: %1").arg(m_socket->errorString()));
            end(1);
        }
    });
}

void ChatSession::start()
{
    m_socket->connectToHost(m_options.host, m_options.port);
}

void ChatSession::handleTyped(const QString &typed)
{
    // Lines typed (or piped) before the world is entered wait for it.
    if (!m_entered) {
        m_typedEarly.append(typed);
        return;
    }
    const ChatLines::Command command = ChatLines::parse(typed);
    if (!command.error.isEmpty())
        print(QStringLiteral("error: ") + command.error);
    else if (command.request)
        request(*command.request);
}

void ChatSession::readLines()
{
    if (!m_framer.append(m_socket->readAll())) {
        print(QStringLiteral("error: the server sent a line that is too long"));
        end(1);
        return;
    }
    QByteArray line;
    // One read may bring several lines or only part of one. m_ended is tested before each line,
    // since handling one can end the session and the rest must then be ignored.
    while (!m_ended && m_framer.takeLine(line)) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject()) {
            print(QStringLiteral("error: the server sent a line that is not a JSON object"));
            end(1);
            return;
        }
        handleMessage(doc.object());
    }
}

void ChatSession::handleMessage(const QJsonObject &message)
{
    if (message.value(QLatin1String("nonce")).isString())
        m_nonce = message.value(QLatin1String("nonce")).toString().toLatin1();
    if (message.contains(QLatin1String("re"))) {
        const qint32 id = message.value(QLatin1String("re")).toInt();
        const QString op = m_pending.take(id);
        const auto move = m_moves.constFind(id);
        m_afterOwnMove = false;
        if (move != m_moves.cend()) {
            if (message.value(QLatin1String("rc")).toInt() == 0) {
                m_at = *move;
                m_afterOwnMove = std::exchange(m_shown, true);
            }
            m_moves.erase(move);
        }
        handleReply(op, message);
        return;
    }
    if (message.value(QLatin1String("ev")).toString() == QLatin1String("welcome")) {
        request(QJsonObject{
            {QLatin1String("op"), QLatin1String("login")},
            {QLatin1String("citizen"), m_options.citizen},
            {QLatin1String("proof"), QString::fromLatin1(loginProof(m_options.password, m_nonce))},
            {QLatin1String("bot"), false},
            {QLatin1String("application"), QLatin1String("tevo-chat")}});
        return;
    }
    if (const auto line = describeEvent(message))
        print(*line);
    // The universe is stopping: the connection is as good as lost, whether
    // or not its close has arrived yet.
    if (message.value(QLatin1String("ev")).toString() == QLatin1String("error") &&
        message.value(QLatin1String("rc")).toInt() == ResultCode::ShuttingDown) {
        lose();
        m_socket->abort();
    }
}

std::optional<QString> ChatSession::describeEvent(const QJsonObject &event)
{
    const QString ev = event.value(QLatin1String("ev")).toString();
    if (ev == QLatin1String("avatar_add")) {
        const qint64 session = event.value(QLatin1String("session")).toInteger();
        const bool back = m_seen.contains(session);
        m_seen.insert(session);
        if (back || m_afterOwnMove)
            return ChatLines::describeInView(event, m_at);
    } else if (ev == QLatin1String("avatar_delete")) {
        if (m_afterOwnMove)
            return ChatLines::describeOutOfView(event);
    } else {
        m_afterOwnMove = false;
    }
    return ChatLines::describe(event);
}

void ChatSession::handleReply(const QString &op, const QJsonObject &reply)
{
    const int rc = reply.value(QLatin1String("rc")).toInt();
    if (rc != 0) {
        print(QStringLiteral("error: %1 failed with rc %2")
                  .arg(op.isEmpty() ? QStringLiteral("request") : op)
                  .arg(rc));
        // Without a login or a world there is nothing left to do here.
        if (op == QLatin1String("login") || op == QLatin1String("enter"))
            end(1);
        return;
    }
    if (op == QLatin1String("login")) {
        request(QJsonObject{{QLatin1String("op"), QLatin1String("enter")},
                            {QLatin1String("world"), m_options.world}});
    } else if (op == QLatin1String("enter")) {
        print(QStringLiteral("entered %1 as session %2")
                  .arg(m_options.world)
                  .arg(reply.value(QLatin1String("session")).toInteger()));
        request(QJsonObject{{QLatin1String("op"), QLatin1String("state")},
                            {QLatin1String("x"), 0},
                            {QLatin1String("y"), 0},
                            {QLatin1String("z"), 0},
                            {QLatin1String("yaw"), 0},
                            {QLatin1String("av"), 0}});
        m_entered = true;
        const QStringList early = std::exchange(m_typedEarly, {});
        for (const QString &typed : early)
            handleTyped(typed);
    } else if (op == QLatin1String("list")) {
        print(ChatLines::describeList(reply, m_at));
    } else if (op == QLatin1String("bye")) {
        end(0);
    }
}

void ChatSession::request(QJsonObject request)
{
    if (m_ended || m_socket->state() != QAbstractSocket::ConnectedState) {
        print(QStringLiteral("error: not connected"));
        return;
    }
    const qint32 id = m_nextId++;
    m_pending.insert(id, request.value(QLatin1String("op")).toString());
    if (request.value(QLatin1String("op")).toString() == QLatin1String("state"))
        m_moves.insert(id, ChatLines::whereOf(request));
    request.insert(QLatin1String("id"), id);
    m_socket->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
}

void ChatSession::print(const QString &line)
{
    if (m_ended)
        return;
    m_output->write(line.toUtf8() + '\n');
    if (auto *file = qobject_cast<QFileDevice *>(m_output))
        file->flush();
}

void ChatSession::lose()
{
    print(QStringLiteral("disconnected"));
    end(1);
}

void ChatSession::end(int exitCode)
{
    // The first exit code wins: once /quit has been answered with 0, the socket closing later
    // cannot emit finished(1).
    if (m_ended)
        return;
    m_ended = true;
    emit finished(exitCode);
}
