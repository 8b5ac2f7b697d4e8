#pragma once

#include "spatialgrid.h"
#include "universeconfig.h"

#include <memory>
#include <utility>
#include <vector>

class ClientConnection;

// One world while the server runs: its configuration and the connections
// whose avatars are in it, in session order.
//
// A world with a hearing or a view radius also keeps its avatars, visible
// or not, in a spatial grid per radius (one when both are equal), so that
// who hears a line and who sees a move are found among the avatars near
// the speaker or the mover alone. A world without radii keeps none: there
// everyone hears and sees everyone.
class WorldRoom final
{
public:
    // Sorted by session. A flat list, not a tree: every line said is
    // handed to each member in turn, and walking a tree's nodes cost more
    // than the handing.
    using Members = std::vector<std::pair<qint32, ClientConnection *>>;

    explicit WorldRoom(WorldConfig config);

    const QString &name() const { return m_config.name; }
    bool bans(qint32 citizen) const { return m_config.bans(citizen); }
    // Whether one more avatar fits; `self` is not counted, so re-entering
    // the world one is in never fails for want of room.
    bool hasRoomFor(const ClientConnection *self) const;

    // The avatar is placed where its state says it stands.
    void add(qint32 session, ClientConnection *client);
    void remove(qint32 session);
    // The avatar's state has moved it to where it now says it stands.
    void moved(ClientConnection *client);
    ClientConnection *member(qint32 session) const;
    const Members &members() const { return m_members; }

    bool limitsHearing() const { return m_hearing != nullptr; }
    bool limitsView() const { return m_view != nullptr; }
    // Whether avatars at the two points see each other; always so without
    // a view radius.
    bool inView(const WorldPoint &a, const WorldPoint &b) const;

    // Calls visit(ClientConnection *) for every other avatar of the world
    // that hears what the speaker says, visible or not.
    template <typename Visit>
    void forEachHearer(const ClientConnection *speaker, Visit &&visit) const
    {
        if (!m_hearing) {
            for (const auto &[session, member] : m_members)
                if (member != speaker)
                    visit(member);
            return;
        }
        m_hearing->forEachWithin(pointOf(*speaker), [&](ClientConnection *member, const WorldPoint &) {
            if (member != speaker)
                visit(member);
        });
    }

    // Calls visit(ClientConnection *) for every visible avatar but `except`
    // in view of the point (of every visible one without a view radius).
    template <typename Visit>
    void forEachVisibleInView(const WorldPoint &at, const ClientConnection *except, Visit &&visit) const
    {
        if (!m_view) {
            for (const auto &[session, member] : m_members)
                if (member != except && isVisible(*member))
                    visit(member);
            return;
        }
        m_view->forEachWithin(at, [&](ClientConnection *member, const WorldPoint &) {
            if (member != except && isVisible(*member))
                visit(member);
        });
    }

    static WorldPoint pointOf(const ClientConnection &client);

private:
    static bool isVisible(const ClientConnection &client);
    Members::const_iterator find(qint32 session) const;

    WorldConfig m_config;
    Members m_members;
    // The grids live on the heap, so the pointers below stay good when the
    // room itself is moved into the universe's map.
    std::unique_ptr<SpatialGrid> m_hearingGrid;
    std::unique_ptr<SpatialGrid> m_viewGrid;
    SpatialGrid *m_hearing = nullptr;
    SpatialGrid *m_view = nullptr;
};
