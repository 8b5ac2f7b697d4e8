#pragma once

#include <QHash>
#include <QtGlobal>

#include <vector>

class ClientConnection;

// A position in world units: a state's x (west-east), y (altitude) and z
// (north-south).
struct WorldPoint
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 z = 0;
};

// Whether the straight 3D distance between the points is at most `radius`
// (not negative). Exact for any two 32-bit positions: no square root, and
// no sum that could overflow.
bool withinRadius(const WorldPoint &a, const WorldPoint &b, qint32 radius);

// The avatars of one world in square cells over the ground, each as wide
// as the radius the grid answers for: whatever lies within the radius of a
// point lies in the three by three cells around it (fewer at the edges of
// a cell), so a query costs what those cells hold, not the world's
// population. Altitude is measured but not indexed: worlds are wide, not
// tall. Empty cells are dropped, so memory follows the avatars.
class SpatialGrid final
{
public:
    explicit SpatialGrid(qint32 radius);

    qint32 radius() const { return m_radius; }

    void insert(ClientConnection *who, const WorldPoint &at);
    void move(ClientConnection *who, const WorldPoint &to);
    void remove(ClientConnection *who);

    // Calls visit(ClientConnection *, const WorldPoint &) for every avatar
    // within the radius of `at`, in no particular order. The visitor must
    // not change the grid.
    template <typename Visit>
    void forEachWithin(const WorldPoint &at, Visit &&visit) const
    {
        const qint64 west = cellOf(qint64(at.x) - m_radius);
        const qint64 east = cellOf(qint64(at.x) + m_radius);
        const qint64 south = cellOf(qint64(at.z) - m_radius);
        const qint64 north = cellOf(qint64(at.z) + m_radius);
        // Each cell once: the keys of the cells visited are distinct.
        for (qint64 cx = west; cx <= east; ++cx) {
            for (qint64 cz = south; cz <= north; ++cz) {
                const auto cell = m_cells.constFind(key(cx, cz));
                if (cell == m_cells.cend())
                    continue;
                for (const Entry &entry : *cell)
                    if (withinRadius(entry.at, at, m_radius))
                        visit(entry.who, entry.at);
            }
        }
    }

private:
    struct Entry
    {
        ClientConnection *who = nullptr;
        WorldPoint at;
    };

    // The cell of a coordinate, clamped to the 32-bit range no avatar
    // leaves, so every cell number fits in half a key.
    qint64 cellOf(qint64 coordinate) const;
    static qint64 key(qint64 cx, qint64 cz) { return (cx << 32) | (cz & 0xffffffff); }
    qint64 keyOf(const WorldPoint &at) const { return key(cellOf(at.x), cellOf(at.z)); }
    void take(ClientConnection *who, qint64 cellKey);

    qint32 m_radius = 0;
    qint64 m_cellSize = 1;
    QHash<qint64, std::vector<Entry>> m_cells;
    QHash<const ClientConnection *, WorldPoint> m_where;
};
