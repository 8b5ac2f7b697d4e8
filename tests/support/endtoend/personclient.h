#pragma once

#include "testpeer.h"

#include <QJsonObject>
#include <QList>

#include <functional>
#include <initializer_list>

// A person in a world, scripted over the shared protocol client: logs in
// with a citizen password, enters a world, becomes visible and keeps every
// event it gets, in the words of the chat (lines, whispers, bot barriers).
class PersonClient final
{
public:
    PersonClient();

    // Connects and logs in; false when any step fails within the timeout.
    bool join(quint16 port, int citizen, const QString &password, const QString &world,
              const QHostAddress &host = QHostAddress(QHostAddress::LocalHost));
    // The same, showing the avatar first at x, y, z (world units) rather
    // than at the origin, for worlds where range matters.
    bool joinAt(quint16 port, int citizen, const QString &password, const QString &world, qint32 x, qint32 y,
                qint32 z);
    // Sends a state there and waits for its reply: the server has told
    // everyone of the move by then.
    bool moveTo(qint32 x, qint32 y, qint32 z);

    void say(const QString &text);
    void whisper(qint32 session, const QString &text);
    // Sends a request (an administrator's, say) and waits for its reply:
    // the reply's rc, or -1 when none came.
    qint32 call(const QJsonObject &request) { return m_peer.call(request); }

    qint32 session() const { return m_session; }
    const QList<QJsonObject> &events() const { return m_events; }

    // Waits until an event of the kind, from the index in events() on,
    // satisfies the test; gives it, or an empty object on timeout.
    QJsonObject waitForEvent(const QString &ev, const std::function<bool(const QJsonObject &)> &test,
                             int timeoutMs = 10000, qsizetype from = 0);
    // The texts of chat events of the type ("say" or "whisper") so far.
    QStringList chatTexts(const QString &type) const;
    // Whether a chat line with this sender name and text arrives in time.
    bool waitForChat(const QString &type, const QString &name, const QString &text, int timeoutMs = 10000);
    // A round trip to the server: whatever it sent this person before has
    // arrived when this returns true.
    bool ping();
    // A barrier with a bot: asks it (by whisper, or aloud when session is 0)
    // for its version; gives the index in events() its answer comes after.
    // The fleet handles a bot's events in order and the server keeps each
    // connection's order, so whatever the bot said or whispered to this
    // person for earlier lines has arrived once the answer is there.
    qsizetype probeBot(qint32 session = 0);
    bool waitForProbeAnswer(const QString &botName, qsizetype from);
    bool syncWithBot(const QString &botName, qint32 session = 0)
    {
        return waitForProbeAnswer(botName, probeBot(session));
    }

    // Several barriers at once: all probes go out before any answer is
    // awaited, so the fleet answers them in one turn of its pump rather
    // than one turn each. Each answer still orders only what that bot sent
    // that person.
    struct BotProbe
    {
        PersonClient &person;
        QString botName;
        qint32 session = 0;
    };
    static bool syncWithBots(std::initializer_list<BotProbe> probes);

private:
    // Moves the events the peer received since the last call to m_events.
    void collect();

    TestPeer m_peer;
    QList<QJsonObject> m_events;
    qsizetype m_collected = 0;
    qint32 m_session = 0;
};
