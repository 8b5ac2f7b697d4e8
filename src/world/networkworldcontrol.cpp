/*
 * Drives a bot's connection to a universe, answering most calls with a result code: a call first
 * tests what it needs with check, then works through m_session. Incoming messages and the loss of
 * the connection reach onMessage and onLost, which put events into m_pending. ProcessEvents later
 * takes them out, writes their values into m_attributes and raises them, so a handler reads its
 * event from the attributes. endSession clears what belongs to one connection, while the
 * attributes and the enabled events stay.
 */
#include "networkworldcontrol.h"

#include "defaultport.h"
#include "loginproof.h"
#include "resultcodes.h"
#include "worldattributes.h"

#include <algorithm>

namespace {
// Clears a flag when ProcessEvents leaves, however it leaves.
struct RaisingGuard
{
    bool &flag;
    explicit RaisingGuard(bool &f) : flag(f) { flag = true; }
    ~RaisingGuard() { flag = false; }
};

bool isKnownEnableNumber(qint32 number)
{
    using namespace EnableEventNumber;
    return number == AvatarArrived || number == AvatarChanged || number == AvatarLeft || number == Chat ||
           number == Teleport || number == WorldConnectionLost || number == UniverseConnectionLost;
}
} // namespace

// Controls given the same failure memory share what they learn about failing universes; a control
// given none keeps its own.
NetworkWorldControl::NetworkWorldControl(std::shared_ptr<ConnectFailureMemory> failures, QObject *parent)
    : QObject(parent), m_failures(failures ? std::move(failures) : std::make_shared<ConnectFailureMemory>()),
      m_session([this](const ServerMessage &message) { onMessage(message); },
                [this](qint32 reason) { onLost(reason); }, this)
{}

NetworkWorldControl::~NetworkWorldControl()
{
    endSession(true);
}

// The needs build on each other: World includes Session, which includes Instance, and the first
// one missing decides the code. Callers treat any nonzero result as a reason to return, so Success
// has to stay 0.
qint32 NetworkWorldControl::check(Need need) const
{
    if (!m_initialized)
        return ResultCode::NotInitialized;
    if (need == Need::Instance)
        return ResultCode::Success;
    switch (m_session.state()) {
    case UniverseSession::State::Idle:
    case UniverseSession::State::Connecting: return ResultCode::NoSession;
    case UniverseSession::State::Lost: return ResultCode::ConnectionLost;
    case UniverseSession::State::Open: break;
    }
    if (need == Need::World && !m_world)
        return ResultCode::NotInWorld;
    return ResultCode::Success;
}

qint32 NetworkWorldControl::InitInstance(qint32 build)
{
    if (build != ResultCode::SupportedBuild)
        return ResultCode::VersionMismatch;
    m_initialized = true;
    return ResultCode::Success;
}

qint32 NetworkWorldControl::ShutdownInstance()
{
    if (const qint32 rc = check(Need::Instance))
        return rc;
    endSession(true);
    m_initialized = false;
    // Events are enabled per instance: after the next InitInstance the program has to enable them
    // again, whereas DestroySession leaves them enabled.
    m_enabled = 0;
    return ResultCode::Success;
}

qint32 NetworkWorldControl::CreateSession(const QString &host, qint32 port)
{
    if (const qint32 rc = check(Need::Instance))
        return rc;
    // The range is tested on the full qint32, before the cast below: as a quint16, 65537 would
    // turn into 1.
    if (host.isEmpty() || port < WorldProtocol::LowestPort || port > WorldProtocol::HighestPort)
        return ResultCode::NoConnection;
    const auto tcpPort = static_cast<quint16>(port);

    // The login issues CreateSession twice: the second finds the fresh,
    // not yet logged in connection and keeps it. Anything else starts over.
    if (!m_identity && m_session.isConnected() && m_session.host() == host && m_session.port() == tcpPort)
        return ResultCode::Success;
    // This closes a lost session as well as a live one, and discards the events still queued from
    // it.
    if (m_session.state() != UniverseSession::State::Idle)
        endSession(true);

    // A remembered failure is returned without trying to connect. By now the old session is
    // closed, so even this refusal leaves the control without it.
    if (const auto recent = m_failures->recentFailure(host, tcpPort))
        return *recent;
    const qint32 rc = m_session.open(host, tcpPort);
    if (rc == ResultCode::Success)
        m_failures->forget(host, tcpPort);
    else
        m_failures->rememberFailure(host, tcpPort, rc);
    return rc;
}

qint32 NetworkWorldControl::SetIntAttribute(qint32 attribute, qint32 value)
{
    if (const qint32 rc = check(Need::Instance))
        return rc;
    m_attributes.setInt(attribute, value);
    return ResultCode::Success;
}

qint32 NetworkWorldControl::SetStringAttribute(qint32 attribute, const QString &value)
{
    if (const qint32 rc = check(Need::Instance))
        return rc;
    m_attributes.setString(attribute, value);
    return ResultCode::Success;
}

qint32 NetworkWorldControl::GetIntAttribute(qint32 attribute)
{
    // The getters have no way to return a result code: before InitInstance they give 0 or an empty
    // string, which a caller cannot tell from a stored value.
    return m_initialized ? m_attributes.intValue(attribute) : 0;
}

QString NetworkWorldControl::GetStringAttribute(qint32 attribute)
{
    return m_initialized ? m_attributes.stringValue(attribute) : QString();
}

qint32 NetworkWorldControl::DestroySession()
{
    if (const qint32 rc = check(Need::Instance))
        return rc;
    // A lost session still counts as one here, so destroying it succeeds and clears what is left
    // of it.
    if (m_session.state() == UniverseSession::State::Idle)
        return ResultCode::NoSession;
    endSession(true);
    return ResultCode::Success;
}

// Of all outcomes only Timeout goes into the failure memory, where CreateSession finds it for the
// same host and port.
qint32 NetworkWorldControl::waitedRequest(const QString &op, const QJsonObject &fields, ServerMessage *reply)
{
    const qint32 rc = m_session.request(op, fields, reply);
    // A universe that stalls on one slot's step would stall the next
    // slot's login too: the fleet's other logins to it fail at once for a
    // while, as after a failed connect.
    if (rc == ResultCode::Timeout)
        m_failures->rememberFailure(m_session.host(), m_session.port(), rc);
    return rc;
}

qint32 NetworkWorldControl::UniverseLogin()
{
    if (const qint32 rc = check(Need::Session))
        return rc;
    Identity identity{m_attributes.intValue(WorldAttribute::LoginOwner),
                      m_attributes.stringValue(WorldAttribute::LoginPrivilegePassword),
                      m_attributes.stringValue(WorldAttribute::LoginName),
                      m_attributes.stringValue(WorldAttribute::LoginApplication)};
    // Logging in again with the same four values succeeds without a message; any changed value is
    // refused until the session ends.
    if (m_identity)
        return identity == *m_identity ? ResultCode::Success : ResultCode::AlreadyLoggedIn;

    const QJsonObject fields{
        {QStringLiteral("citizen"), identity.citizen},
        {QStringLiteral("proof"), QString::fromLatin1(loginProof(identity.password, m_session.nonce()))},
        {QStringLiteral("bot"), true},
        {QStringLiteral("name"), identity.name},
        {QStringLiteral("application"), identity.application},
    };
    ServerMessage reply;
    const qint32 rc = waitedRequest(QStringLiteral("login"), fields, &reply);
    // The identity is kept only on success, so a failed login can be tried again on the same
    // connection. A failure reply may bring a new nonce, from which the next attempt then computes
    // its proof.
    if (rc == ResultCode::Success)
        m_identity = std::move(identity);
    else if (!reply.nonce.isEmpty())
        m_session.renewNonce(reply.nonce);
    return rc;
}

qint32 NetworkWorldControl::EnterWorld(const QString &world)
{
    if (const qint32 rc = check(Need::Session))
        return rc;
    // An unset m_world equals no name, so once WorldLost has reset it, entering the same world
    // sends a new request.
    if (m_identity && m_world == world)
        return ResultCode::Success;
    ServerMessage reply;
    const qint32 rc = waitedRequest(QStringLiteral("enter"), {{QStringLiteral("world"), world}}, &reply);
    // A refused entry changes nothing here: a bot already in another world still counts as being
    // there.
    if (rc == ResultCode::Success) {
        m_world = world;
        m_ownSession = reply.session;
    }
    return rc;
}

// Reads the attributes at the moment of the call, so the program has to set its position and
// avatar type before it updates the state.
QJsonObject NetworkWorldControl::stateFields() const
{
    return {
        {QStringLiteral("x"), m_attributes.intValue(WorldAttribute::MyX)},
        {QStringLiteral("y"), m_attributes.intValue(WorldAttribute::MyY)},
        {QStringLiteral("z"), m_attributes.intValue(WorldAttribute::MyZ)},
        {QStringLiteral("yaw"), m_attributes.intValue(WorldAttribute::MyYaw)},
        {QStringLiteral("av"), m_attributes.intValue(WorldAttribute::MyType)},
    };
}

qint32 NetworkWorldControl::UpdateState()
{
    if (const qint32 rc = check(Need::Session))
        return rc;
    ServerMessage reply;
    return waitedRequest(QStringLiteral("state"), stateFields(), &reply);
}

qint32 NetworkWorldControl::UpdateStateTwice()
{
    if (const qint32 rc = check(Need::Session))
        return rc;
    // The first state's outcome is never looked at, so it need not be
    // waited for: both leave in one write, the universe tells the world of
    // both in one pass, and a crowded world costs one round of writes per
    // entering bot instead of two. Its reply comes first and is dropped.
    const QJsonObject fields = stateFields();
    m_session.send(QStringLiteral("state"), fields);
    ServerMessage reply;
    return waitedRequest(QStringLiteral("state"), fields, &reply);
}

qint32 NetworkWorldControl::Say(const QString &text)
{
    if (const qint32 rc = check(Need::World))
        return rc;
    return m_session.sendText("say", {}, text);
}

qint32 NetworkWorldControl::SayIfRoom(const QString &text)
{
    if (const qint32 rc = check(Need::World))
        return rc;
    return m_session.sendText("say", {}, text, SendQueue::Kind::Sheddable);
}

qint32 NetworkWorldControl::Whisper(qint32 session, const QString &text)
{
    if (const qint32 rc = check(Need::World))
        return rc;
    // A ready-made piece of JSON with its own trailing comma, since the text follows it: session 7
    // gives "session":7, here.
    const QByteArray before = "\"session\":" + QByteArray::number(session) + ',';
    return m_session.sendText("whisper", before, text);
}

qint32 NetworkWorldControl::EnableEvent(qint32 eventNumber)
{
    if (const qint32 rc = check(Need::Instance))
        return rc;
    // This also guards the shift below, which is undefined for a negative number or one above 31.
    // Each event number has its own bit, so enabling one twice changes nothing.
    if (!isKnownEnableNumber(eventNumber))
        return ResultCode::BadRequest;
    m_enabled |= 1u << eventNumber;
    return ResultCode::Success;
}

qint32 NetworkWorldControl::ProcessEvents(qint32 timeout)
{
    Q_UNUSED(timeout) // the program always passes 0: raise what is due, never wait
    if (const qint32 rc = check(Need::Instance))
        return rc;
    // A handler that calls ProcessEvents gets Success with nothing raised. A nested pass would
    // overwrite the attributes that the outer handler is still reading.
    if (m_raising)
        return ResultCode::Success;
    RaisingGuard guard(m_raising);

    // Asked on every pass, even with no event queued, so drops held back by the notice interval
    // are told by a later pass.
    if (const auto notice = m_flood.takeNotice())
        notifyOperator(*notice);

    // Handlers may queue new events or end the session: the pass raises
    // only what was due when it began, and stops when the session it came
    // from has ended.
    const std::size_t due = std::min(m_pending.size(), MaxEventsPerPass);
    const quint64 serial = m_session.serial();
    for (std::size_t i = 0; i < due && !m_pending.empty(); ++i) {
        // Testing for an empty queue is not enough: a handler may end the session and open another
        // whose events are already queued. The serial tells the two sessions apart.
        if (!m_initialized || serial != m_session.serial())
            break;
        // Moved into a local and taken off the queue before the handler runs, because a handler
        // that ends the session clears m_pending. The counts are given back before the enabled
        // test, so a skipped event frees its place too.
        const QueuedWorldEvent event = std::move(m_pending.front());
        m_pending.pop_front();
        m_flood.release(event);
        forgetArrival(event);
        if (!isEnabled(enableNumberFor(event.event)))
            continue;
        // Written only now, not on receipt: several events may be waiting, and they share the same
        // attributes.
        applyAttributes(event);
        raiseEvent(event.event);
    }
    return ResultCode::Success;
}

// The flood counts and m_dueArrivals describe what m_pending holds, so the three are cleared
// together. Without an identity, the next session has to log in afresh.
void NetworkWorldControl::endSession(bool sayBye)
{
    m_session.close(sayBye);
    m_identity.reset();
    m_world.reset();
    m_pending.clear();
    m_dueArrivals.clear();
    m_flood.releaseAll();
    m_bots.clear();
}

void NetworkWorldControl::onMessage(const ServerMessage &message)
{
    using Kind = ServerMessage::Kind;
    // m_bots is updated before the event is queued, because queueEvent looks there to exempt bots
    // from the speaker's share. It is kept up to date even while the matching events are not
    // enabled.
    switch (message.kind) {
    case Kind::WorldLost:
        // Only the world is gone: session and identity stay, and calls that need a world return
        // NotInWorld until EnterWorld succeeds again.
        m_world.reset();
        m_bots.clear();
        break;
    case Kind::AvatarAdd:
    case Kind::AvatarChange:
        if (message.bot)
            m_bots.insert(message.session);
        else
            m_bots.remove(message.session);
        break;
    case Kind::AvatarDelete: m_bots.remove(message.session); break;
    default: break;
    }
    if (const auto event = eventFor(message))
        queueEvent(*event);
}

void NetworkWorldControl::onLost(qint32 reason)
{
    m_world.reset();
    if (!isEnabled(EnableEventNumber::UniverseConnectionLost))
        return;
    // This bypasses the flood guard, so even a full queue takes the loss. Events queued earlier
    // stay ahead of it and are raised first.
    m_pending.push_back(universeLostEvent(reason));
    if (m_pending.size() == 1)
        announceDueEvents();
}

void NetworkWorldControl::queueEvent(const QueuedWorldEvent &event)
{
    // Events that are not enabled stop before the guard, so they use up no share and are never
    // reported as dropped.
    if (!isEnabled(enableNumberFor(event.event)))
        return;
    if (!m_flood.admit(event, m_pending.size(), m_bots.contains(event.session)))
        return;
    m_pending.push_back(event);
    // Counted only once admitted, so the map covers just the arrivals in the queue. It is a count,
    // not a flag, because one session may have several arrivals waiting; forgetArrival takes each
    // back.
    if (event.event == WorldEvent::AvatarArrived)
        ++m_dueArrivals[event.session];
    // Only the step from an empty queue to one event is announced; later events join a queue
    // already announced.
    if (m_pending.size() == 1)
        announceDueEvents();
}

void NetworkWorldControl::forgetArrival(const QueuedWorldEvent &event)
{
    if (event.event != WorldEvent::AvatarArrived)
        return;
    const auto it = m_dueArrivals.find(event.session);
    if (it != m_dueArrivals.end() && --it.value() <= 0)
        m_dueArrivals.erase(it);
}

void NetworkWorldControl::applyAttributes(const QueuedWorldEvent &e)
{
    using namespace WorldAttribute;
    switch (e.event) {
    case WorldEvent::AvatarArrived:
    case WorldEvent::AvatarChanged:
        // Arrivals and changes set the position, then fall through to session and name. A
        // departure sets only those two, so the position attributes keep an earlier event's
        // values.
        m_attributes.setInt(AvatarPrivilege, e.privilege);
        m_attributes.setInt(AvatarX, e.x);
        m_attributes.setInt(AvatarY, e.y);
        m_attributes.setInt(AvatarZ, e.z);
        m_attributes.setInt(AvatarYaw, e.yaw);
        Q_FALLTHROUGH();
    case WorldEvent::AvatarLeft:
        m_attributes.setInt(AvatarSession, e.session);
        m_attributes.setString(AvatarName, e.name);
        break;
    // Chat has its own session attribute but shares AvatarName with the avatar events, so
    // AvatarSession may still belong to someone else while a line is handled.
    case WorldEvent::ChatHeard:
        m_attributes.setInt(ChatSession, e.session);
        m_attributes.setString(ChatMessage, e.text);
        m_attributes.setString(AvatarName, e.name);
        break;
    case WorldEvent::NamedTextReceived: m_attributes.setString(NamedText, e.text); break;
    case WorldEvent::WorldConnectionLost:
    case WorldEvent::UniverseConnectionLost: m_attributes.setInt(DisconnectReason, e.reason); break;
    }
}
