#pragma once

#include "universeconfig.h"

#include <map>

class ClientConnection;

// One world while the server runs: its configuration and the connections
// whose avatars are in it, in session order.
class WorldRoom final
{
public:
    explicit WorldRoom(WorldConfig config) : m_config(std::move(config)) {}

    const QString &name() const { return m_config.name; }
    bool bans(qint32 citizen) const { return m_config.bans(citizen); }
    // Whether one more avatar fits; `self` is not counted, so re-entering
    // the world one is in never fails for want of room.
    bool hasRoomFor(const ClientConnection *self) const;

    void add(qint32 session, ClientConnection *client) { m_members[session] = client; }
    void remove(qint32 session) { m_members.erase(session); }
    ClientConnection *member(qint32 session) const;
    const std::map<qint32, ClientConnection *> &members() const { return m_members; }

private:
    WorldConfig m_config;
    std::map<qint32, ClientConnection *> m_members;
};
