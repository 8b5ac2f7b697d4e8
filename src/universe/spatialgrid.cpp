/*
 * Sorts connections into cubic cells as wide as the radius, or 1 if that is larger, so positions
 * within the radius of each other lie in the same or adjacent cells. m_where holds each
 * connection's position and m_cells the entries per cell; a change must update both, as the stored
 * position is what leads back to the cell.
 */
#include "spatialgrid.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

bool withinRadius(const WorldPoint &a, const WorldPoint &b, qint32 radius)
{
    const qint64 dx = std::abs(qint64(a.x) - b.x);
    const qint64 dy = std::abs(qint64(a.y) - b.y);
    const qint64 dz = std::abs(qint64(a.z) - b.z);
    // Also turns away any negative radius, before the cast below could make it huge.
    if (dx > radius || dy > radius || dz > radius)
        return false;
    // Each part is now below 2^31, so the squares add up below 2^64.
    const quint64 squares = quint64(dx * dx) + quint64(dy * dy) + quint64(dz * dz);
    return squares <= quint64(radius) * quint64(radius);
}

SpatialGrid::SpatialGrid(qint32 radius) : m_radius(std::max(radius, 0)), m_cellSize(std::max(radius, 1)) {}

qint64 SpatialGrid::cellOf(qint64 coordinate) const
{
    const qint64 clamped = std::clamp<qint64>(coordinate, std::numeric_limits<qint32>::min(),
                                              std::numeric_limits<qint32>::max());
    // Rounds toward minus infinity, so the cells left of 0 are as wide as the others.
    const qint64 quotient = clamped / m_cellSize;
    // With cells of 10, -5 divides to 0 and is moved to -1, while -10 stays at -1.
    return quotient * m_cellSize > clamped ? quotient - 1 : quotient;
}

// Expects a connection not yet in the grid: no earlier entry is looked for.
void SpatialGrid::insert(ClientConnection *who, const WorldPoint &at)
{
    m_where.insert(who, at);
    m_cells[keyOf(at)].push_back({who, at});
}

void SpatialGrid::move(ClientConnection *who, const WorldPoint &to)
{
    const auto where = m_where.find(who);
    if (where == m_where.end())
        return;
    // Taken before the stored position is overwritten, or the old cell could not be found.
    const qint64 from = keyOf(*where);
    const qint64 into = keyOf(to);
    *where = to;
    if (from == into) {
        for (Entry &entry : m_cells[from])
            if (entry.who == who)
                entry.at = to;
        return;
    }
    take(who, from);
    m_cells[into].push_back({who, to});
}

void SpatialGrid::remove(ClientConnection *who)
{
    const auto where = m_where.find(who);
    if (where == m_where.end())
        return;
    take(who, keyOf(*where));
    m_where.erase(where);
}

void SpatialGrid::take(ClientConnection *who, qint64 cellKey)
{
    const auto cell = m_cells.find(cellKey);
    if (cell == m_cells.end())
        return;
    std::vector<Entry> &entries = *cell;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [who](const Entry &e) { return e.who == who; });
    // The last entry fills the gap, so order within a cell is not kept.
    if (it != entries.end()) {
        *it = entries.back();
        entries.pop_back();
    }
    if (entries.empty())
        m_cells.erase(cell);
}
