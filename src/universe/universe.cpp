/*
 * Answers the lines of connected clients and moves their avatars in and out of worlds. A
 * connection goes through attach first; after that handleLine parses a line, charges the request
 * rate, finds the operation in a table, checks what it needs and runs its handler. What belongs to
 * one connection (login, rates, avatar) lives in its ClientState, and the worlds live in m_rooms;
 * state.world points from one to the other and is null outside a world. login has to succeed
 * before enter is let through. enter, leave, bye, fail and detach share leaveWorld to take the
 * avatar out.
 */
#include "universe.h"

#include "avatarnames.h"
#include "clientconnection.h"
#include "world/jsoninteger.h"
#include "world/loginproof.h"
#include "world/resultcodes.h"

#include <QJsonDocument>

#include <limits>

namespace {

// What a request needs before its own fields are looked at.
enum class Needs { Nothing, Login, World, Admin };
// The rate, beyond the request rate, that a request counts against.
enum class Rate { Requests, PersonChat, Enter };

// One row of the table in handleLine. A row that names no rate draws on the request rate alone,
// which admit has charged before the table is searched.
struct Operation
{
    QLatin1StringView name;
    Needs needs;
    Rate rate = Rate::Requests;
};

} // namespace

Universe::Universe(UniverseConfig config) : m_config(std::move(config)), m_nextSession(m_config.firstSession)
{
    // state.world keeps pointers to these rooms. A std::map never moves its elements, so the
    // pointers hold for as long as no room is erased.
    for (const WorldConfig &world : m_config.worlds)
        m_rooms.emplace(world.name, WorldRoom(world));
}

void Universe::attach(ClientConnection &client)
{
    const UniverseLimits &limits = m_config.limits;
    // The buckets must be in place before the first line is judged. They start with a person's
    // limits; login exchanges the request bucket when the client turns out to be a bot.
    ClientState &state = client.state();
    state.requests = TokenBucket(limits.requestsPerSecond, limits.requestBurst);
    state.chat = TokenBucket(limits.personChatPerSecond, limits.personChatBurst);
    state.enters = TokenBucket(limits.entersPerSecond, limits.enterBurst);
    state.overLimit = OverLimitWatch(limits.overLimitCloseS);
    client.send(Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("welcome")},
                                       {QLatin1String("proto"), 1},
                                       {QLatin1String("universe"), m_config.universe},
                                       {QLatin1String("nonce"), QString::fromLatin1(client.nonce())}}));
}

void Universe::handleLine(ClientConnection &client, const QByteArray &line, qint64 arrivedNs)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    // Only a line that is not a JSON object ends the connection. An object with a missing id or an
    // unknown op gets BadRequest below, and the client may go on.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        fail(client, ResultCode::BadRequest, QStringLiteral("a line must be one JSON object"));
        return;
    }

    static const std::pair<Operation, Handler> operations[] = {
        {{QLatin1StringView("login"), Needs::Nothing}, &Universe::login},
        {{QLatin1StringView("ping"), Needs::Nothing}, &Universe::ping},
        {{QLatin1StringView("bye"), Needs::Nothing}, &Universe::bye},
        {{QLatin1StringView("enter"), Needs::Login, Rate::Enter}, &Universe::enter},
        {{QLatin1StringView("leave"), Needs::World}, &Universe::leave},
        {{QLatin1StringView("state"), Needs::World}, &Universe::state},
        {{QLatin1StringView("say"), Needs::World, Rate::PersonChat}, &Universe::say},
        {{QLatin1StringView("whisper"), Needs::World, Rate::PersonChat}, &Universe::whisper},
        {{QLatin1StringView("named"), Needs::World, Rate::PersonChat}, &Universe::named},
        {{QLatin1StringView("list"), Needs::World}, &Universe::list},
        {{QLatin1StringView("eject"), Needs::Admin}, &Universe::eject},
        {{QLatin1StringView("drop"), Needs::Admin}, &Universe::drop},
        {{QLatin1StringView("close_world"), Needs::Admin}, &Universe::closeWorld},
    };

    // The id is empty when it is missing or no 32-bit integer. It is checked only after admit, so
    // a TooFast reply can go out without a valid id.
    Request request{jsonInt32(doc.object().value(QLatin1String("id"))), doc.object()};
    // A line that waited in the server counts as sent when it came, so a
    // busy server never makes a client's pace look faster than it was.
    const qint64 now = arrivedNs;
    // The rate comes before the checks of id and op, so malformed requests use up tokens as well.
    if (!admit(client, request, now))
        return;
    const QJsonValue op = request.object.value(QLatin1String("op"));
    if (!request.id || !op.isString()) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    const QString name = op.toString();
    for (const auto &[operation, handler] : operations) {
        if (operation.name != name)
            continue;
        ClientState &state = client.state();
        // Bots are exempt from the chat rate: they speak for many people.
        const bool overRate = (operation.rate == Rate::PersonChat && !state.bot && !state.chat.take(now)) ||
                              (operation.rate == Rate::Enter && !state.enters.take(now));
        // The order decides which answer wins: a client that is not logged in hears NotLoggedIn
        // even when it is also over the rate. The chat or enter token was already taken above, so
        // a request refused here for another reason has still used one.
        if (operation.needs != Needs::Nothing && !state.loggedIn)
            reply(client, request, ResultCode::NotLoggedIn);
        else if (operation.needs == Needs::World && !state.world)
            reply(client, request, ResultCode::NotInWorld);
        else if (operation.needs == Needs::Admin && !state.admin)
            reply(client, request, ResultCode::NotAllowed);
        else if (overRate)
            reply(client, request, ResultCode::TooFast);
        else
            (this->*handler)(client, request);
        // The names in the table are distinct, so the first match settles the request; leaving the
        // loop means that no row matched.
        return;
    }
    reply(client, request, ResultCode::BadRequest);
}

void Universe::fail(ClientConnection &client, qint32 rc, const QString &text)
{
    // Leaving comes first, while the avatar is still known, so the others are told. A later detach
    // then finds no world and does nothing.
    leaveWorld(client);
    client.send(Wire::error(rc, text));
    client.close();
}

bool Universe::admit(ClientConnection &client, const Request &request, qint64 nowNs)
{
    ClientState &state = client.state();
    // The outcome goes to overLimit whether or not a token was left. In both refusals below the
    // client has been dealt with, so handleLine must stop on false without replying again.
    const bool admitted = state.requests.take(nowNs);
    // A flood the bucket keeps refilling gets a request through now and
    // then; what ends it is how much of it was refused.
    if (state.overLimit.count(!admitted, nowNs)) {
        fail(client, ResultCode::TooFast, QStringLiteral("over the request rate for too long"));
        return false;
    }
    if (admitted)
        return true;
    reply(client, request, ResultCode::TooFast);
    return false;
}

void Universe::refuseLogin(ClientConnection &client, const Request &request, qint32 rc)
{
    ClientState &state = client.state();
    ++state.loginFailures;
    // Each guess gets its own nonce, so no proof computed in advance helps.
    client.setNonce(makeNonce());
    // Built now and copied into the callback: `request` belongs to the handleLine call, which is
    // over by the time the pause ends.
    const QByteArray line =
        Wire::reply(request.id, rc, {{QLatin1String("nonce"), QString::fromLatin1(client.nonce())}});
    // With the default limit of 5, failures one to four get only the delayed reply; the fifth gets
    // the reply and then the error that closes the connection.
    const bool last = state.loginFailures >= m_config.limits.loginFailures;
    client.pauseFor(timerMs(m_config.limits.loginFailureDelayS), [this, &client, line, last] {
        client.send(line);
        if (last)
            fail(client, ResultCode::TooManyAttempts, QStringLiteral("too many failed logins"));
    });
}

void Universe::detach(ClientConnection &client)
{
    leaveWorld(client);
}

WorldRoom *Universe::room(const QString &name)
{
    const auto it = m_rooms.find(name);
    return it == m_rooms.end() ? nullptr : &it->second;
}

void Universe::reply(ClientConnection &client, const Request &request, qint32 rc, QJsonObject fields)
{
    client.send(Wire::reply(request.id, rc, std::move(fields)));
}

void Universe::leaveWorld(ClientConnection &client)
{
    ClientState &state = client.state();
    // Callers need not know whether there is an avatar to remove: without a world this does
    // nothing, so a second call is harmless.
    if (!state.world)
        return;
    WorldRoom &room = *state.world;
    room.remove(state.avatar.session);
    state.world = nullptr;
    // An avatar that was not visible goes without a message to anyone. The client itself is passed
    // along as well, and the delete line is built once for all receivers.
    if (state.avatar.visible) {
        const QByteArray line = Wire::avatarDelete(state.avatar);
        // send() never changes the room (failures surface from the event
        // loop), so the room may be walked in place.
        room.forEachVisibleInView(WorldRoom::pointOf(client), &client,
                                  [&](ClientConnection *member) { member->send(line); });
    }
    // Cleared last, because the removal, the test for visibility and the delete line above still
    // read it.
    state.avatar = Avatar{};
}

void Universe::login(ClientConnection &client, const Request &request)
{
    ClientState &state = client.state();
    if (state.loggedIn) {
        reply(client, request, ResultCode::AlreadyLoggedIn);
        return;
    }
    // All fields are read before bad() is asked, so one test covers the whole request. A malformed
    // request is answered with BadRequest and does not count as a failed login.
    Wire::Fields fields(request.object);
    const auto citizenNumber = fields.int32(QLatin1StringView("citizen"));
    const auto proof = fields.string(QLatin1StringView("proof"));
    const bool bot = fields.boolean(QLatin1StringView("bot")).value_or(false);
    // A person's name comes from the configuration, whatever the request says.
    const auto botName = bot ? fields.string(QLatin1StringView("name")) : std::nullopt;
    fields.string(QLatin1StringView("application"));
    if (fields.bad() || !citizenNumber || !proof) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    const CitizenConfig *citizen = m_config.citizen(*citizenNumber);
    if (!citizen) {
        refuseLogin(client, request, ResultCode::InvalidCitizen);
        return;
    }
    // A bot proves the privilege password, a person the citizen's own. A citizen without a
    // privilege password leaves this empty, and the bot is refused just as for a wrong proof. The
    // const reference keeps the temporary made by the conditional alive.
    const std::optional<QString> &password =
        bot ? citizen->privilegePassword : std::optional<QString>(citizen->password);
    // The proof is checked against the connection's present nonce: the one from the welcome, or
    // from the latest refusal.
    if (!password || !proofsEqual(loginProof(*password, client.nonce()), proof->toUtf8())) {
        refuseLogin(client, request, ResultCode::InvalidPassword);
        return;
    }
    const QString name = bot ? botName.value_or(QString()) : citizen->name;
    // Checked only once the proof holds. This refusal is immediate, does not count as a failed
    // login and leaves the nonce as it was, so the client can try another name.
    if (bot && !isValidAvatarName(name)) {
        reply(client, request, ResultCode::InvalidName);
        return;
    }
    state.loggedIn = true;
    state.citizen = citizen->number;
    state.bot = bot;
    state.admin = citizen->admin;
    // The configuration refuses brackets in citizens' names, so a bot that logs in as Guide
    // appears as [Guide] and no person can carry that name.
    state.name = bot ? QStringLiteral("[%1]").arg(name) : name;
    if (bot)
        state.requests = TokenBucket(m_config.limits.botRequestsPerSecond, m_config.limits.botRequestBurst);
    client.loggedIn();
    reply(client, request, ResultCode::Success);
}

void Universe::enter(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto worldName = fields.string(QLatin1StringView("world"));
    if (fields.bad() || !worldName) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    ClientState &state = client.state();
    WorldRoom *target = room(*worldName);
    // The first reason found is the answer: a banned citizen hears NotWelcome even when the world
    // is full. Running out of session numbers is reported as WorldFull too.
    qint32 rc = ResultCode::Success;
    if (!target)
        rc = ResultCode::NoSuchWorld;
    else if (target->bans(state.citizen))
        rc = ResultCode::NotWelcome;
    else if (!target->hasRoomFor(&client) || m_nextSession > std::numeric_limits<qint32>::max())
        rc = ResultCode::WorldFull;
    // Everything that can refuse comes before leaveWorld, so a failed enter leaves the avatar in
    // the world it was in.
    if (rc != ResultCode::Success) {
        reply(client, request, rc);
        return;
    }
    // This also happens when the target is the current world: the avatar leaves it and comes back
    // under a new session.
    leaveWorld(client);
    state.avatar = Avatar{};
    // The cast is exact, since the check above let through at most 2147483647. Handing out that
    // number moves the counter to 2147483648, which a qint64 holds, and from then on enter finds
    // no session left.
    state.avatar.session = static_cast<qint32>(m_nextSession++);
    state.avatar.name = state.name;
    state.avatar.privilege = state.citizen;
    state.avatar.bot = state.bot;
    state.world = target;
    // The session and the avatar are filled in by now, so the room never receives a client with a
    // blank avatar.
    target->add(state.avatar.session, &client);
    reply(client, request, ResultCode::Success, {{QLatin1String("session"), state.avatar.session}});
}

void Universe::leave(ClientConnection &client, const Request &request)
{
    leaveWorld(client);
    reply(client, request, ResultCode::Success);
}

void Universe::ping(ClientConnection &client, const Request &request)
{
    reply(client, request, ResultCode::Success);
}

void Universe::bye(ClientConnection &client, const Request &request)
{
    leaveWorld(client);
    reply(client, request, ResultCode::Success);
    client.close();
}
