#pragma once

#include "attributetable.h"
#include "connectfailurememory.h"
#include "eventfloodguard.h"
#include "protocolmessages.h"
#include "universesession.h"
#include "worldcontrol.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <deque>
#include <memory>

// The world control over the world protocol (docs/world-protocol.md): the
// attribute table and the event queue the program sees, over one
// UniverseSession per session, which owns the connection.
//
// What a call does depends on two things only: whether InitInstance
// succeeded (everything else answers RC_NOT_INITIALIZED before it), and the
// session's state with the login it carries (the identity logged in with and
// the world entered, both empty until their step succeeded).
//
// Waiting. CreateSession, UniverseLogin, EnterWorld and UpdateState wait for
// their reply on the session's own socket, without a nested event loop, so
// no other handler of the program runs meanwhile and no event is raised. A
// connect gives up after 3 s (RC_NO_CONNECTION), a reply after 10 s
// (RC_TIMEOUT). UpdateStateTwice waits for the second state's reply only.
//
// Say and Whisper do not wait. The relay calls them up to 50 times per heard
// line, and only counts what they refused, so a round trip each would only
// stall the program. They return 0 once the request is queued, 13 without a
// session, 11 after the connection broke, 34 outside a world, 62 when the
// line was refused for room (see Floods); the server's reply (34 or 50 for
// a whisper to someone gone) is dropped when it arrives.
//
// Failed connects are remembered (ConnectFailureMemory, 2 s): a CreateSession
// to the same host and port right after a failure returns the same code at
// once. Pass one memory to all controls of a fleet so 50 slots retrying an
// unreachable universe cost one connect timeout, not fifty. A reply that
// did not come in time is remembered the same way, and a step repeated
// right after its timeout is not waited for again, so a universe that
// welcomes and then stalls costs the fleet one reply timeout per round.
//
// Events. Every event the server sends is queued when its line is read,
// if its kind is enabled, and raised only inside ProcessEvents, in arrival
// order, with its attributes copied into the attribute table first. A
// handler may call any operation, DestroySession and CreateSession
// included: ProcessEvents raises a snapshot of the queue, events queued
// meanwhile wait for the next ProcessEvents, and the rest of the snapshot is
// dropped once the handler ends the session it came from. A snapshot is at
// most MaxEventsPerPass events, so during a flood the program's loop gets
// back to every socket between passes. A broken connection queues one
// UniverseConnectionLost; ending the session from the program queues none
// and drops what the old session had queued.
//
// Dead lines. A session that hears nothing for 15 s pings the universe, and
// one that then hears nothing for 10 s more is lost like a broken connection
// (UniverseSession); so is one whose universe says it is shutting down.
// SessionTimes holds these times and the timeouts above.
//
// Floods. A person who talks faster than the fleet relays loses their excess
// lines, not the bot its connection (EventFloodGuard), and the operator hears
// of it once a minute at most. A universe that reads slower than the fleet
// relays costs the lines sent with SayIfRoom, which wait their turn behind
// everything else and are dropped once too many wait (SendQueue); what else
// is sent keeps its place. Only a universe that takes nothing of it for
// SessionTimes::unreadMs loses the session, as if the connection had broken.
class NetworkWorldControl final : public QObject, public WorldControl
{
    Q_OBJECT

public:
    static constexpr int DefaultReplyTimeoutMs = SessionTimes{}.replyMs;
    static constexpr std::size_t MaxEventsPerPass = 64;

    explicit NetworkWorldControl(std::shared_ptr<ConnectFailureMemory> failures = {},
                                 QObject *parent = nullptr);
    ~NetworkWorldControl() override;

    void setTimes(const SessionTimes &times) { m_session.setTimes(times); }
    void setConnectTimeout(int ms) { m_session.setConnectTimeout(ms); }
    void setReplyTimeout(int ms) { m_session.setReplyTimeout(ms); }

    // The session's connection is up (it may not be logged in yet).
    bool hasLiveConnection() const { return m_session.isOpen(); }
    // The avatar's session number in its world (from the enter reply), 0 outside one.
    qint32 ownSession() const { return m_world ? m_ownSession : 0; }
    // Events read but not yet raised; for tests.
    qsizetype pendingEventCount() const { return static_cast<qsizetype>(m_pending.size()); }

    qint32 InitInstance(qint32 build) override;
    qint32 ShutdownInstance() override;
    qint32 CreateSession(const QString &host, qint32 port) override;
    qint32 SetIntAttribute(qint32 attribute, qint32 value) override;
    qint32 DestroySession() override;
    qint32 ProcessEvents(qint32 timeout) override;
    qint32 GetIntAttribute(qint32 attribute) override;
    QString GetStringAttribute(qint32 attribute) override;
    qint32 SetStringAttribute(qint32 attribute, const QString &value) override;
    qint32 EnterWorld(const QString &world) override;
    qint32 Say(const QString &text) override;
    qint32 SayIfRoom(const QString &text) override;
    qint32 Whisper(qint32 session, const QString &text) override;
    qint32 UpdateState() override;
    qint32 UpdateStateTwice() override;
    qint32 UniverseLogin() override;
    qint32 EnableEvent(qint32 eventNumber) override;
    void flushRequests() override { m_session.flush(); }
    void setChatScreen(ChatScreen screen) override { m_session.setChatScreen(std::move(screen)); }
    QString connectedUniverse() const override { return m_session.peer(); }
    bool hasDueEvents() const override { return m_initialized && !m_pending.empty(); }
    bool hasDueArrivalOf(qint32 session) const override
    {
        return m_initialized && m_dueArrivals.contains(session);
    }

private:
    struct Identity
    {
        qint32 citizen = 0;
        QString password;
        QString name;
        QString application;
        bool operator==(const Identity &) const = default;
    };

    enum class Need { Instance, Session, World };
    // 0 when an operation that needs this much may go on, else its result.
    qint32 check(Need need) const;
    void endSession(bool sayBye);
    qint32 waitedRequest(const QString &op, const QJsonObject &fields, ServerMessage *reply);
    // The position and avatar attributes as a state request carries them.
    QJsonObject stateFields() const;
    void onMessage(const ServerMessage &message);
    void onLost(qint32 reason);
    void queueEvent(const QueuedWorldEvent &event);
    // The event has left the queue.
    void forgetArrival(const QueuedWorldEvent &event);
    void applyAttributes(const QueuedWorldEvent &event);
    bool isEnabled(qint32 enableNumber) const
    {
        return enableNumber >= 0 && enableNumber < 32 && (m_enabled & (1u << enableNumber)) != 0;
    }

    std::shared_ptr<ConnectFailureMemory> m_failures;

    bool m_initialized = false;
    // One bit per EnableEvent number, all of which are below 32.
    quint32 m_enabled = 0;
    AttributeTable m_attributes;

    UniverseSession m_session;
    // The login the session carries.
    std::optional<Identity> m_identity; // logged in as
    std::optional<QString> m_world;     // the world entered
    qint32 m_ownSession = 0;

    std::deque<QueuedWorldEvent> m_pending;
    // How many arrivals of each session m_pending holds.
    QHash<qint32, int> m_dueArrivals;
    EventFloodGuard m_flood;
    QSet<qint32> m_bots; // sessions in the world that are bots: no speaker cap
    bool m_raising = false;
};
