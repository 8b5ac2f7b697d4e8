/*
 * Keeps a world's members in a list sorted by session and, where radii are set, mirrors them in
 * spatial grids. Entering, leaving and moving update both grids, so that searches by place and by
 * session agree. Positions are read from the connection's avatar, which must therefore be up to
 * date before add() or moved() is called.
 */
#include "worldroom.h"

#include "clientconnection.h"

#include <algorithm>

WorldRoom::WorldRoom(WorldConfig config) : m_config(std::move(config))
{
    // Without a radius the pointer stays null, which the searches take as no limit.
    if (m_config.hearingRadius) {
        m_hearingGrid = std::make_unique<SpatialGrid>(*m_config.hearingRadius);
        m_hearing = m_hearingGrid.get();
    }
    if (m_config.viewRadius && m_config.viewRadius == m_config.hearingRadius) {
        // m_viewGrid stays empty here, so the loops over both grids touch the shared one once and
        // not twice.
        m_view = m_hearing;
    } else if (m_config.viewRadius) {
        m_viewGrid = std::make_unique<SpatialGrid>(*m_config.viewRadius);
        m_view = m_viewGrid.get();
    }
}

bool WorldRoom::hasRoomFor(const ClientConnection *self) const
{
    if (!m_config.capacity)
        return true;
    qsizetype others = static_cast<qsizetype>(m_members.size());
    // With a capacity of 3 and 3 members, a newcomer counts 3 others and is turned away, while a
    // member counts 2 and fits.
    if (self && self->state().world == this)
        --others;
    return others < *m_config.capacity;
}

namespace {
// Where `session` is or would go in a list sorted by session.
template <typename List>
auto lowerBound(List &members, qint32 session)
{
    return std::lower_bound(members.begin(), members.end(), session,
                            [](const auto &member, qint32 key) { return member.first < key; });
}
} // namespace

WorldRoom::Members::const_iterator WorldRoom::find(qint32 session) const
{
    // The search gives the first session not below the key, so the match must be checked: among 2,
    // 5 and 9, looking for 6 lands on 9 and counts as not found.
    const auto it = lowerBound(m_members, session);
    return it != m_members.end() && it->first == session ? it : m_members.end();
}

void WorldRoom::add(qint32 session, ClientConnection *client)
{
    // Sessions are numbered in the order they enter, so this is nearly
    // always the end.
    const auto it = lowerBound(m_members, session);
    // A session already listed gets the new connection in its place, which keeps sessions unique.
    if (it != m_members.end() && it->first == session)
        it->second = client;
    else
        m_members.emplace(it, session, client);
    for (SpatialGrid *grid : {m_hearingGrid.get(), m_viewGrid.get()})
        if (grid)
            grid->insert(client, pointOf(*client));
}

void WorldRoom::remove(qint32 session)
{
    const auto it = find(session);
    if (it == m_members.end())
        return;
    // Done before the erase, which would leave the iterator invalid. Leaving a grid out would keep
    // a pointer to a connection that may soon be deleted.
    for (SpatialGrid *grid : {m_hearingGrid.get(), m_viewGrid.get()})
        if (grid)
            grid->remove(it->second);
    m_members.erase(it);
}

void WorldRoom::moved(ClientConnection *client)
{
    for (SpatialGrid *grid : {m_hearingGrid.get(), m_viewGrid.get()})
        if (grid)
            grid->move(client, pointOf(*client));
}

ClientConnection *WorldRoom::member(qint32 session) const
{
    const auto it = find(session);
    return it == m_members.end() ? nullptr : it->second;
}

bool WorldRoom::inView(const WorldPoint &a, const WorldPoint &b) const
{
    // Uses the radius of the grid itself, so this test and the grid searches go by the same limit.
    return !m_view || withinRadius(a, b, m_view->radius());
}

WorldPoint WorldRoom::pointOf(const ClientConnection &client)
{
    const Avatar &avatar = client.state().avatar;
    return {avatar.x, avatar.y, avatar.z};
}

bool WorldRoom::isVisible(const ClientConnection &client)
{
    return client.state().avatar.visible;
}
