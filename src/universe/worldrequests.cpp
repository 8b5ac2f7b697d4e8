// The requests of an avatar inside its world: state, chat and the list. In
// a world with radii each reaches only the avatars near enough.

#include "avatarnames.h"
#include "clientconnection.h"
#include "universe.h"
#include "world/resultcodes.h"

#include <QJsonArray>

#include <algorithm>
#include <utility>
#include <vector>

// Stores what the client reports of its avatar and tells those who can see it. The first accepted
// state makes the avatar visible: the others get avatar_add, and the newcomer gets theirs in
// return. Later states are sent as changes.
void Universe::state(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto x = fields.int32(QLatin1StringView("x"));
    const auto y = fields.int32(QLatin1StringView("y"));
    const auto z = fields.int32(QLatin1StringView("z"));
    const auto yaw = fields.int32(QLatin1StringView("yaw"));
    const auto av = fields.int32(QLatin1StringView("av"));
    // Checked before anything is stored, so a request with a good x and a bad y moves nothing.
    if (fields.bad()) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    // A field left out keeps its last value.
    Avatar &avatar = client.state().avatar;
    // Taken before the fields are overwritten: updateView() needs the old point to find who saw
    // the avatar there.
    const WorldPoint from = WorldRoom::pointOf(client);
    // From (10, 0, 5), a request holding only x = 12 leads to (12, 0, 5).
    avatar.x = x.value_or(avatar.x);
    avatar.y = y.value_or(avatar.y);
    avatar.z = z.value_or(avatar.z);
    avatar.yaw = yaw.value_or(avatar.yaw);
    avatar.av = av.value_or(avatar.av);
    // The cached line holds the old values; left in place, it would show later newcomers the
    // avatar where it no longer stands.
    avatar.addLine.clear();

    WorldRoom &room = *client.state().world;
    // The grids must know the new position before any search below, or the avatar would still be
    // found at its old place.
    room.moved(&client);
    // Gives the value from before this state, so it is false just once after the avatar was
    // hidden.
    const bool wasVisible = std::exchange(avatar.visible, true);
    if (room.limitsView()) {
        updateView(client, request, from, wasVisible);
        return;
    }
    // Without a view radius every visible avatar sees every other.
    if (wasVisible) {
        const QByteArray change = Wire::avatarEvent(QLatin1StringView("avatar_change"), avatar);
        // The point plays no part here, since the room passes over it when there is no view
        // radius.
        room.forEachVisibleInView(from, &client, [&](ClientConnection *member) { member->send(change); });
        reply(client, request, ResultCode::Success);
        return;
    }
    const QByteArray &add = Wire::avatarAdd(avatar);
    room.forEachVisibleInView(from, &client, [&](ClientConnection *member) { member->send(add); });
    reply(client, request, ResultCode::Success);
    // The roster as one piece: a newcomer among thousands gets it in as
    // few writes as its socket takes, not one queue entry per avatar.
    QByteArray roster;
    room.forEachVisibleInView(
        from, &client, [&](ClientConnection *member) { roster += Wire::avatarAdd(member->state().avatar); });
    if (!roster.isEmpty())
        client.send(roster);
}

// Sorts the others by whether they were in view before and are now. Say the view reaches 100 and
// the mover goes from x = 0 to x = 60. One at 50 was and is in view and gets a change. One at 130
// comes into view, so both sides get an avatar_add. One at -70 drops out, so both get an
// avatar_delete. One at 200 hears nothing. The room must already have been told of the move.
void Universe::updateView(ClientConnection &client, const Request &request, const WorldPoint &from,
                          bool wasVisible)
{
    const WorldRoom &room = *client.state().world;
    Avatar &avatar = client.state().avatar;
    const WorldPoint to = WorldRoom::pointOf(client);
    // What the mover learns of the others: sent after its reply, as after
    // a first state, in session order.
    std::vector<std::pair<qint32, QByteArray>> news;
    QByteArray change;
    room.forEachVisibleInView(to, &client, [&](ClientConnection *other) {
        Avatar &seen = other->state().avatar;
        // On a first state nobody has the avatar yet, so even those near the old point need the
        // full avatar_add.
        if (wasVisible && room.inView(from, WorldRoom::pointOf(*other))) {
            // Encoded when the first receiver turns up and shared by the rest; a move nobody sees
            // costs no encoding.
            if (change.isEmpty())
                change = Wire::avatarEvent(QLatin1StringView("avatar_change"), avatar);
            other->send(change);
            return;
        }
        other->send(Wire::avatarAdd(avatar));
        news.emplace_back(seen.session, Wire::avatarAdd(seen));
    });
    // An avatar that was not visible before was never announced, so there is nobody to take it
    // back from.
    if (wasVisible) {
        // Those near the old position alone; the ones still in view were
        // told above.
        QByteArray gone;
        // The grid holds the others where they stand now, so it can be searched around a point the
        // mover has already left.
        room.forEachVisibleInView(from, &client, [&](ClientConnection *other) {
            if (room.inView(to, WorldRoom::pointOf(*other)))
                return;
            if (gone.isEmpty())
                gone = Wire::avatarDelete(avatar);
            other->send(gone);
            news.emplace_back(other->state().avatar.session, Wire::avatarDelete(other->state().avatar));
        });
    }
    reply(client, request, ResultCode::Success);
    // A grid search promises no session order. A session occurs at most once here, because the
    // first pass takes those in view of the new point and the second skips them, so equal keys
    // need no rule.
    std::sort(news.begin(), news.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArray told;
    for (const auto &[session, line] : news)
        told += line;
    if (!told.isEmpty())
        client.send(told);
}

// The speaker is left out and learns the outcome from its reply alone. Avatars not yet visible do
// hear the line.
void Universe::sendToHearers(ClientConnection &client, const QByteArray &line)
{
    client.state().world->forEachHearer(&client, [&](ClientConnection *member) { member->send(line); });
}

void Universe::say(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto text = fields.string(QLatin1StringView("text"));
    // Only a missing text is refused here; an empty string is present and passes.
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
    sendToHearers(client, line);
    // Success means the line was handed on, even if no one was near enough to hear it.
    reply(client, request, ResultCode::Success);
}

// Goes to one session of the sender's own world, found by number alone: neither distance nor
// visibility is asked about, and the sender may name itself.
void Universe::whisper(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto session = fields.int32(QLatin1StringView("session"));
    const auto text = fields.string(QLatin1StringView("text"));
    if (fields.bad() || !session || !text) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    ClientConnection *target = client.state().world->member(*session);
    // A session that is in another world is as unknown here as one that does not exist.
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

// Sends a line that carries its speaker's name within the text, to the same hearers as say(). The
// event has no session field, so receivers have only the text to go by.
void Universe::named(ClientConnection &client, const Request &request)
{
    Wire::Fields fields(request.object);
    const auto text = fields.string(QLatin1StringView("text"));
    if (fields.bad() || !text) {
        reply(client, request, ResultCode::BadRequest);
        return;
    }
    // "Ann" saying "hi" becomes "Ann: hi". The prefix is joined on before deliveredText(), so it
    // counts as part of the text that function works on.
    const QString full = client.state().avatar.name + QStringLiteral(": ") + *text;
    sendToHearers(client, Wire::line(QJsonObject{{QLatin1String("ev"), QLatin1String("named_text")},
                                                 {QLatin1String("text"), deliveredText(full)}}));
    reply(client, request, ResultCode::Success);
}

// Answers with the visible avatars in view of the caller. Before its first state the caller is
// missing from its own list, though it may already see others.
void Universe::list(ClientConnection &client, const Request &request)
{
    const WorldRoom &room = *client.state().world;
    std::vector<ClientConnection *> seen;
    // The connection's own avatar stands at distance 0, so it is in view
    // of itself once visible.
    room.forEachVisibleInView(WorldRoom::pointOf(client), nullptr,
                              [&](ClientConnection *member) { seen.push_back(member); });
    // Without a view radius the room walks its members, which are in session order already; only a
    // grid search needs sorting.
    if (room.limitsView())
        std::sort(seen.begin(), seen.end(), [](const ClientConnection *a, const ClientConnection *b) {
            return a->state().avatar.session < b->state().avatar.session;
        });
    QJsonArray avatars;
    for (const ClientConnection *member : seen)
        avatars.append(Wire::avatarFields(member->state().avatar));
    reply(client, request, ResultCode::Success, {{QLatin1String("avatars"), avatars}});
}
