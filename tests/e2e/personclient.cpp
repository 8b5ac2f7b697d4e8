/*
 * Acts as one person in a world, speaking newline-ended JSON over a TCP socket so that a test can
 * drive and observe the server. Incoming lines pass through readLines, which sorts them into
 * m_replies, keyed by request id, and m_events, a log kept in arrival order. The waiting methods
 * poll those two stores while Qt's event loop runs, so a wait is also what lets new data in. A
 * successful join has to come before chat, since it logs in and enters the world.
 */
#include "personclient.h"

#include "world/loginproof.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTest>

bool PersonClient::join(quint16 port, int citizen, const QString &password, const QString &world)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &PersonClient::readLines);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // The proof depends on the nonce in the welcome, so login cannot be sent until it arrives; an
    // empty object means five seconds passed without one.
    const QJsonObject welcome = waitForEvent(
        QStringLiteral("welcome"), [](const QJsonObject &) { return true; }, 5000);
    if (welcome.isEmpty())
        return false;
    const QByteArray nonce = welcome.value(QStringLiteral("nonce")).toString().toLatin1();
    QJsonObject login{{QStringLiteral("op"), QStringLiteral("login")},
                      {QStringLiteral("citizen"), citizen},
                      {QStringLiteral("proof"), QString::fromLatin1(loginProof(password, nonce))},
                      {QStringLiteral("bot"), false},
                      {QStringLiteral("name"), QString()},
                      {QStringLiteral("application"), QStringLiteral("e2e")}};
    // A timed-out request yields an empty object, which toInt(-1) turns into -1, so silence is
    // never mistaken for the success code 0.
    if (request(login).value(QStringLiteral("rc")).toInt(-1) != 0)
        return false;
    const QJsonObject entered =
        request({{QStringLiteral("op"), QStringLiteral("enter")}, {QStringLiteral("world"), world}});
    if (entered.value(QStringLiteral("rc")).toInt(-1) != 0)
        return false;
    m_session = entered.value(QStringLiteral("session")).toInt();
    const QJsonObject state = request({{QStringLiteral("op"), QStringLiteral("state")},
                                       {QStringLiteral("x"), 0},
                                       {QStringLiteral("y"), 0},
                                       {QStringLiteral("z"), 0},
                                       {QStringLiteral("yaw"), 0},
                                       {QStringLiteral("av"), 1}});
    return state.value(QStringLiteral("rc")).toInt(-1) == 0;
}

void PersonClient::say(const QString &text)
{
    send({{QStringLiteral("op"), QStringLiteral("say")},
          {QStringLiteral("id"), m_nextId++},
          {QStringLiteral("text"), text}});
}

void PersonClient::whisper(qint32 session, const QString &text)
{
    send({{QStringLiteral("op"), QStringLiteral("whisper")},
          {QStringLiteral("id"), m_nextId++},
          {QStringLiteral("session"), session},
          {QStringLiteral("text"), text}});
}

// Returns the first match at index from or later, including events that arrived before the call,
// or an empty object on timeout. To ignore old events, pass the log's size taken before the
// action: with 5 events logged, from = 5 skips indexes 0 to 4.
QJsonObject PersonClient::waitForEvent(const QString &ev,
                                       const std::function<bool(const QJsonObject &)> &test, int timeoutMs,
                                       qsizetype from)
{
    QJsonObject found;
    const auto check = [&] {
        for (qsizetype i = from; i < m_events.size(); ++i) {
            const QJsonObject &event = m_events.at(i);
            if (event.value(QStringLiteral("ev")).toString() == ev && test(event)) {
                found = event;
                return true;
            }
        }
        return false;
    };
    // The check runs once before any waiting, so a timeout of 0 just searches what has already
    // arrived.
    [[maybe_unused]] const bool found_ = QTest::qWaitFor(check, timeoutMs);
    return found;
}

QStringList PersonClient::chatTexts(const QString &type) const
{
    QStringList texts;
    for (const QJsonObject &event : m_events)
        if (event.value(QStringLiteral("ev")).toString() == QStringLiteral("chat") &&
            event.value(QStringLiteral("type")).toString() == type)
            texts << event.value(QStringLiteral("text")).toString();
    return texts;
}

bool PersonClient::waitForChat(const QString &type, const QString &name, const QString &text, int timeoutMs)
{
    return !waitForEvent(
                QStringLiteral("chat"),
                [&](const QJsonObject &e) {
                    return e.value(QStringLiteral("type")).toString() == type &&
                           e.value(QStringLiteral("name")).toString() == name &&
                           e.value(QStringLiteral("text")).toString() == text;
                },
                timeoutMs)
                .isEmpty();
}

bool PersonClient::ping()
{
    return request({{QStringLiteral("op"), QStringLiteral("ping")}}).value(QStringLiteral("rc")).toInt(-1) ==
           0;
}

qsizetype PersonClient::probeBot(qint32 session)
{
    // Taken before the probe is sent, so the answer must land at or after this index and an
    // earlier version reply cannot be mistaken for it.
    const qsizetype from = m_events.size();
    const QString probe = QStringLiteral("#version");
    if (session != 0)
        whisper(session, probe);
    else
        say(probe);
    return from;
}

bool PersonClient::waitForProbeAnswer(const QString &botName, qsizetype from)
{
    const auto versionReply = [&](const QJsonObject &e) {
        return e.value(QStringLiteral("type")).toString() == QStringLiteral("whisper") &&
               e.value(QStringLiteral("name")).toString() == botName &&
               e.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("I am an TeVo PhoneBot"));
    };
    return !waitForEvent(QStringLiteral("chat"), versionReply, 10000, from).isEmpty();
}

QJsonObject PersonClient::request(QJsonObject message, int timeoutMs)
{
    const int id = m_nextId++;
    message.insert(QStringLiteral("id"), id);
    send(message);
    [[maybe_unused]] const bool replied = QTest::qWaitFor([&] { return m_replies.contains(id); }, timeoutMs);
    // Taking the reply removes it from the map, and gives an empty object if none came in time.
    return m_replies.take(id);
}

void PersonClient::send(const QJsonObject &message)
{
    // Compact form has no line breaks of its own, so the added newline is the only one and marks
    // the end of the message.
    m_socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void PersonClient::readLines()
{
    m_framer.append(m_socket.readAll());
    QByteArray line;
    // One read may bring several lines or only part of one, hence the loop over whatever lines are
    // complete.
    while (m_framer.takeLine(line)) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // For example, {"re":7,"rc":0} is stored under 7 for the request that used id 7, while an
        // object without "re" joins the event log.
        if (object.contains(QStringLiteral("re")))
            m_replies.insert(object.value(QStringLiteral("re")).toInt(), object);
        else
            m_events << object;
    }
}
