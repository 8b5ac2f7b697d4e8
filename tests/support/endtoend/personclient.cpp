/*
 * Plays one person over a TestPeer and keeps the events that person receives. The peer's changed
 * signal leads to collect(), which appends messages with an "ev" field to m_events; the waits
 * search that list while the peer runs its own wait. Events are never removed, so an index into
 * the list stays valid and a wait can be met by an event that came before it began. The bot
 * barriers rest on this: they note an index, send a probe and look for the answer from that index
 * on.
 */
#include "personclient.h"

#include <QJsonDocument>

PersonClient::PersonClient()
{
    QObject::connect(&m_peer, &TestPeer::changed, &m_peer, [this] { collect(); });
}

bool PersonClient::join(quint16 port, int citizen, const QString &password, const QString &world,
                        const QHostAddress &host)
{
    if (!m_peer.connectTo(port, host) || !m_peer.login(citizen, password))
        return false;
    // Session 0 means that the world was not entered. The steps run in order, and the first that
    // fails ends the attempt.
    m_session = m_peer.enterVisible(world);
    return m_session != 0;
}

bool PersonClient::joinAt(quint16 port, int citizen, const QString &password, const QString &world, qint32 x,
                          qint32 y, qint32 z)
{
    if (!m_peer.connectTo(port) || !m_peer.login(citizen, password))
        return false;
    // enter is used here instead of enterVisible, so that the first position sent is the one
    // moveTo gives. When only moveTo fails, the result is false though m_session is already set.
    m_session = m_peer.enter(world);
    return m_session != 0 && moveTo(x, y, z);
}

bool PersonClient::moveTo(qint32 x, qint32 y, qint32 z)
{
    // The reply's rc is 0 on success, so both a refusal and a missing reply (-1) give false.
    return m_peer.call({{QStringLiteral("op"), QStringLiteral("state")},
                        {QStringLiteral("x"), x},
                        {QStringLiteral("y"), y},
                        {QStringLiteral("z"), z},
                        {QStringLiteral("yaw"), 0},
                        {QStringLiteral("av"), 0}}) == 0;
}

void PersonClient::say(const QString &text)
{
    m_peer.send({{QStringLiteral("op"), QStringLiteral("say")}, {QStringLiteral("text"), text}});
}

void PersonClient::whisper(qint32 session, const QString &text)
{
    m_peer.send({{QStringLiteral("op"), QStringLiteral("whisper")},
                 {QStringLiteral("session"), session},
                 {QStringLiteral("text"), text}});
}

// Each check scans again from the given index and takes the oldest match, so an event already in
// the list ends the wait at once. To accept only new events, pass the size of events() as it was
// before the action that causes them.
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
    // A zero timeout asks whether it came, which is no wait to report on.
    if (!m_peer.waitUntil(check, timeoutMs) && timeoutMs > 0) {
        // A timeout alone says nothing of what went wrong; what did come does.
        QStringList seen;
        // Shows at most ten events and none from before the index. With 30 events and from 5 it
        // starts at 20; with 3 events and from 0 the difference is -7 and it starts at 0. The
        // count in the message is of all events since the index, 25 in the first case.
        for (qsizetype i = std::max(from, m_events.size() - 10); i < m_events.size(); ++i)
            seen << QString::fromUtf8(QJsonDocument(m_events.at(i)).toJson(QJsonDocument::Compact));
        qWarning().noquote() << "no" << ev << "event as awaited within" << timeoutMs << "ms; the last of"
                             << m_events.size() - from
                             << QStringLiteral("that came instead:\n  ") + seen.join(QStringLiteral("\n  "));
    }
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

// The search covers all events since the start, so an equal line from earlier satisfies it. A
// found event holds at least its "ev" field, which is why an empty object can only mean a timeout.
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
    return m_peer.call({{QStringLiteral("op"), QStringLiteral("ping")}}) == 0;
}

qsizetype PersonClient::probeBot(qint32 session)
{
    // Taken before the probe is sent, so the answer comes at or after this index and the answer to
    // an earlier probe, already in the list, is not mistaken for it.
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
    // The answer is expected as a whisper even when the probe was said aloud. Only the start of
    // the text is compared, so what follows it may vary.
    const auto versionReply = [&](const QJsonObject &e) {
        return e.value(QStringLiteral("type")).toString() == QStringLiteral("whisper") &&
               e.value(QStringLiteral("name")).toString() == botName &&
               e.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("I am an TeVo PhoneBot"));
    };
    return !waitForEvent(QStringLiteral("chat"), versionReply, 10000, from).isEmpty();
}

bool PersonClient::syncWithBots(std::initializer_list<BotProbe> probes)
{
    // Holds one index for each probe, in the order of the list; the second loop walks both in
    // step. Probes by one person can share an index, say 7 and 7, and their answers are then told
    // apart by botName alone.
    QList<qsizetype> answersFrom;
    for (const BotProbe &probe : probes)
        answersFrom << probe.person.probeBot(probe.session);
    qsizetype next = 0;
    for (const BotProbe &probe : probes)
        if (!probe.person.waitForProbeAnswer(probe.botName, answersFrom.at(next++)))
            return false;
    return true;
}

void PersonClient::collect()
{
    const QList<QJsonObject> &received = m_peer.received();
    // m_collected counts all messages looked at, not only events: after three replies and two
    // events it is 5 while m_events holds 2. This needs received() to keep its messages in place
    // and only grow.
    for (; m_collected < received.size(); ++m_collected) {
        if (received.at(m_collected).contains(QStringLiteral("ev")))
            m_events << received.at(m_collected);
    }
}
