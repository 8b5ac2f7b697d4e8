// The administrator's requests. Rights come from the logged-in citizen, so a
// bot of an administrator may use them too.

#include "clientconnection.h"
#include "universe.h"
#include "world/resultcodes.h"

// Finds the connection that a request names by world and session. On failure it has already sent
// the reply, so a caller that gets nullptr just returns. The result to test is the returned
// pointer: *world is already set when only the session is unknown.
ClientConnection *Universe::adminTarget(ClientConnection &client, const Request &request, WorldRoom **world)
{
    Wire::Fields fields(request.object);
    const auto worldName = fields.string(QLatin1StringView("world"));
    const auto session = fields.int32(QLatin1StringView("session"));
    if (fields.bad() || !worldName || !session) {
        reply(client, request, ResultCode::BadRequest);
        return nullptr;
    }
    *world = room(*worldName);
    if (!*world) {
        reply(client, request, ResultCode::NoSuchWorld);
        return nullptr;
    }
    ClientConnection *target = (*world)->member(*session);
    if (!target)
        reply(client, request, ResultCode::NoSuchSession);
    return target;
}

void Universe::eject(ClientConnection &client, const Request &request)
{
    WorldRoom *world = nullptr;
    ClientConnection *target = adminTarget(client, request, &world);
    if (!target)
        return;
    // Sent before leaveWorld(), so the target learns the reason first. Its connection stays open;
    // only its place in the world is lost. An administrator ejecting itself gets this event ahead
    // of the reply.
    target->send(Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("world_lost")},
                                        {QLatin1String("reason"), ResultCode::Ejected}}));
    leaveWorld(*target);
    reply(client, request, ResultCode::Success);
}

void Universe::drop(ClientConnection &client, const Request &request)
{
    WorldRoom *world = nullptr;
    ClientConnection *target = adminTarget(client, request, &world);
    if (!target)
        return;
    // Answer first: an administrator may drop its own connection.
    reply(client, request, ResultCode::Success);
    leaveWorld(*target);
    // Must be queued before close(), because send() discards lines once a connection is closing.
    // close() still hands over what is queued, within CloseGraceMs.
    target->send(Wire::error(ResultCode::ConnectionLost, QStringLiteral("dropped by an administrator")));
    target->close();
}

void Universe::closeWorld(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto worldName = fields.string(QLatin1StringView("world"));
    if (fields.bad() || !worldName) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    WorldRoom *world = room(*worldName);
    if (!world) {
        reply(client, request, ResultCode::NoSuchWorld);
        return;
    }
    // Everyone goes, so nobody is left to be told of the others leaving.
    const QByteArray lost = Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("world_lost")},
                                                   {QLatin1String("reason"), ResultCode::ConnectionLost}});
    // A copy, since the loop removes members from the room while it walks the list. The pointers
    // in it stay good throughout: a send() that breaks a connection reports finished() only later,
    // from the event loop.
    const auto members = world->members();
    for (const auto &[session, member] : members) {
        member->send(lost);
        // The state is reset by hand instead of through leaveWorld(), and the avatar goes back to
        // its defaults along with the world.
        member->state().world = nullptr;
        member->state().avatar = Avatar{};
        world->remove(session);
    }
    // An administrator who was in the world gets the world_lost event before this reply. A world
    // without members also answers Success.
    reply(client, request, ResultCode::Success);
}
