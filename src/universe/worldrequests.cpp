// The requests of an avatar inside its world: state, chat and the list.

#include "avatarnames.h"
#include "clientconnection.h"
#include "universe.h"
#include "world/resultcodes.h"

#include <QJsonArray>

void Universe::state(ClientConnection &client, const Request &request)
{
    // All five fields are read before bad() is asked, so one wrong type, say a string for yaw,
    // refuses the request before any part of the avatar has changed.
    Wire::Fields fields(request.object);
    const auto x = fields.int32(QLatin1StringView("x"));
    const auto y = fields.int32(QLatin1StringView("y"));
    const auto z = fields.int32(QLatin1StringView("z"));
    const auto yaw = fields.int32(QLatin1StringView("yaw"));
    const auto av = fields.int32(QLatin1StringView("av"));
    if (fields.bad()) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    // A field left out keeps its last value.
    Avatar &avatar = client.state().avatar;
    avatar.x = x.value_or(avatar.x);
    avatar.y = y.value_or(avatar.y);
    avatar.z = z.value_or(avatar.z);
    avatar.yaw = yaw.value_or(avatar.yaw);
    avatar.av = av.value_or(avatar.av);
    // Must follow the assignments and come before any avatarAdd below: a line cached earlier would
    // show newcomers the old position.
    avatar.addLine.clear();

    // The client must already be in a world, as its world pointer is followed here without a test;
    // the other requests in this file rely on the same.
    const WorldRoom &room = *client.state().world;
    if (avatar.visible) {
        broadcast(room, &client, Wire::avatarEvent(QLatin1StringView("avatar_change"), avatar), true);
        reply(client, request, ResultCode::Success);
        return;
    }
    // The first accepted state makes the avatar appear: the others get its avatar_add instead of
    // an avatar_change, and the client is then sent those already visible. The flag is set before
    // the line is encoded and stays set, so later states take the branch above.
    avatar.visible = true;
    broadcast(room, &client, Wire::avatarAdd(avatar), true);
    reply(client, request, ResultCode::Success);
    for (const auto &[session, member] : room.members()) {
        // A member that has not yet sent a state is skipped here; its own first state will
        // announce it to this client.
        if (member != &client && member->state().avatar.visible)
            client.send(Wire::avatarAdd(member->state().avatar));
    }
}

void Universe::say(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto text = fields.string(QLatin1StringView("text"));
    // A missing text is refused like one of the wrong type, but an empty string is present and
    // passes.
    if (fields.bad() || !text) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    const Avatar &avatar = client.state().avatar;
    // Encoded once: every listener gets the same bytes.
    const QByteArray line = Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("chat")},
                                                   {QLatin1String("session"), avatar.session},
                                                   {QLatin1String("name"), avatar.name},
                                                   {QLatin1String("text"), deliveredText(*text)},
                                                   {QLatin1String("type"), QLatin1String("say")}});
    broadcast(*client.state().world, &client, line, false);
    reply(client, request, ResultCode::Success);
}

void Universe::whisper(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto session = fields.int32(QLatin1StringView("session"));
    const auto text = fields.string(QLatin1StringView("text"));
    if (fields.bad() || !session || !text) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    // Only the sender's own world is searched, so a session that is in another world gets
    // NoSuchSession. Neither visibility nor the sender's own session is tested: a whisper to
    // oneself is delivered.
    ClientConnection *target = client.state().world->member(*session);
    if (!target) {
        reply(client, request, ResultCode::NoSuchSession);
        return;
    }
    const Avatar &avatar = client.state().avatar;
    target->send(Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("chat")},
                                        {QLatin1String("session"), avatar.session},
                                        {QLatin1String("name"), avatar.name},
                                        {QLatin1String("text"), deliveredText(*text)},
                                        {QLatin1String("type"), QLatin1String("whisper")}}));
    reply(client, request, ResultCode::Success);
}

void Universe::named(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto text = fields.string(QLatin1StringView("text"));
    if (fields.bad() || !text) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    // The name is joined on before deliveredText sees the text, so it counts towards the length:
    // for "Bob" the prefix "Bob: " takes 5 characters.
    const QString full = client.state().avatar.name + QStringLiteral(": ") + *text;
    broadcast(*client.state().world, &client,
              Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("named_text")},
                                     {QLatin1String("text"), deliveredText(full)}}),
              false);
    reply(client, request, ResultCode::Success);
}

void Universe::list(ClientConnection &client, const Request &request)
{
    // The asker is listed too once visible. Entries follow the session order of the member map,
    // and with nobody visible the reply carries an empty array.
    QJsonArray avatars;
    for (const auto &[session, member] : client.state().world->members()) {
        if (member->state().avatar.visible)
            avatars.append(Wire::avatarFields(member->state().avatar));
    }
    reply(client, request, ResultCode::Success, {{QLatin1String("avatars"), avatars}});
}
