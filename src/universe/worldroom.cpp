/*
 * Answers whether a world has space and who is in it, from its map of sessions to connections.
 */
#include "worldroom.h"

#include "clientconnection.h"

bool WorldRoom::hasRoomFor(const ClientConnection *self) const
{
    if (!m_config.capacity)
        return true;
    qsizetype others = static_cast<qsizetype>(m_members.size());
    // With a capacity of 10 and 10 members including self, others becomes 9 and the answer is yes.
    if (self && self->state().world == this)
        --others;
    return others < *m_config.capacity;
}

ClientConnection *WorldRoom::member(qint32 session) const
{
    const auto it = m_members.find(session);
    return it == m_members.end() ? nullptr : it->second;
}
