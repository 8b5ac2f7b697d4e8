#pragma once

#include "universeconfig.h"
#include "wiremessages.h"
#include "worldroom.h"

#include <QJsonObject>

#include <map>

class ClientConnection;

// The universe's state and the protocol's requests over it: logins, worlds,
// sessions, chat and administration. It never touches a socket itself; it
// reads lines a ClientConnection framed and answers through send(), so the
// whole protocol runs one request at a time on the event loop.
class Universe final
{
public:
    explicit Universe(UniverseConfig config);

    // A new connection: sends its welcome.
    void attach(ClientConnection &client);
    // One line the client sent, without its ending; `arrivedNs` is when it
    // came, on the steady clock, and what the client's rates are judged by.
    void handleLine(ClientConnection &client, const QByteArray &line, qint64 arrivedNs);
    // Sends the error event that ends a connection and closes it.
    void fail(ClientConnection &client, qint32 rc, const QString &text);
    // The connection is gone; its avatar leaves its world.
    void detach(ClientConnection &client);

    WorldRoom *room(const QString &name);

private:
    struct Request
    {
        std::optional<qint32> id;
        QJsonObject object;
    };
    using Handler = void (Universe::*)(ClientConnection &, const Request &);

    void reply(ClientConnection &client, const Request &request, qint32 rc, QJsonObject fields = {});
    // Counts the request against the connection's request rate; false
    // when it is over (the request is then answered or the connection ends).
    bool admit(ClientConnection &client, const Request &request, qint64 nowNs);
    // A wrong citizen or proof: answered late, with a fresh nonce, and the
    // connection ends after too many.
    void refuseLogin(ClientConnection &client, const Request &request, qint32 rc);

    // Removes the avatar from its world; the visible avatars that saw it
    // get avatar_delete for it if it was visible.
    void leaveWorld(ClientConnection &client);
    // Sends `line` to every other avatar that hears the client speak.
    void sendToHearers(ClientConnection &client, const QByteArray &line);
    // The view after a state of a visible avatar that moved from `from`, in
    // a world with a view radius: who came into view, who stays, who went.
    void updateView(ClientConnection &client, const Request &request, const WorldPoint &from,
                    bool wasVisible);
    // The avatar `session` of `world`, answering the request when there is
    // no such world or avatar.
    ClientConnection *adminTarget(ClientConnection &client, const Request &request, WorldRoom **world);

    void login(ClientConnection &client, const Request &request);
    void enter(ClientConnection &client, const Request &request);
    void leave(ClientConnection &client, const Request &request);
    void ping(ClientConnection &client, const Request &request);
    void bye(ClientConnection &client, const Request &request);
    void state(ClientConnection &client, const Request &request);
    void say(ClientConnection &client, const Request &request);
    void whisper(ClientConnection &client, const Request &request);
    void named(ClientConnection &client, const Request &request);
    void list(ClientConnection &client, const Request &request);
    void eject(ClientConnection &client, const Request &request);
    void drop(ClientConnection &client, const Request &request);
    void closeWorld(ClientConnection &client, const Request &request);

    UniverseConfig m_config;
    std::map<QString, WorldRoom> m_rooms;
    // Wider than a session so running out is seen rather than wrapping.
    qint64 m_nextSession = 1;
};
