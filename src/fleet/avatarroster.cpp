/*
 * Keeps the numbered rows in step with three indexes: names to rows, a count per session, and the
 * ordered set of free rows. insert and remove must update them together. A pointer from find may
 * dangle after either, since both can move the rows.
 */
#include "avatarroster.h"

int AvatarRoster::insert(const QString &name, qint32 citizenNumber, qint32 session)
{
    // An empty name equals a free row's name, so it counts as present.
    if (name.isEmpty() || m_rowByName.contains(name) || isFull())
        return 0;
    const int row = lowestFreeRow();
    if (row > int(m_rows.size()))
        m_rows.emplace_back();
    else
        m_freedRows.erase(row);
    m_rows[std::size_t(row) - 1] = RosterRow{name, citizenNumber, session};
    m_rowByName.insert(name, row);
    ++m_sessionCounts[session];
    return row;
}

int AvatarRoster::remove(const QString &name)
{
    const auto found = m_rowByName.find(name);
    if (found == m_rowByName.end())
        return 0;
    const int row = found.value();
    m_rowByName.erase(found);
    RosterRow &entry = m_rows[std::size_t(row) - 1];
    // Several rows may share a session, so it is forgotten only with the last of them.
    if (--m_sessionCounts[entry.Session] == 0)
        m_sessionCounts.remove(entry.Session);
    entry = RosterRow{};
    m_freedRows.insert(row);
    // Give back the free tail so memory follows the avatars present.
    while (!m_rows.empty() && m_rows.back().Name.isEmpty()) {
        // With rows 2 and 3 already free, removing row 4 drops 4, 3 and 2 and leaves row 1.
        m_freedRows.erase(int(m_rows.size()));
        m_rows.pop_back();
    }
    if (m_rows.capacity() > 2 * m_rows.size() + 64)
        m_rows.shrink_to_fit();
    return row;
}

const RosterRow *AvatarRoster::find(const QString &name) const
{
    const int row = m_rowByName.value(name);
    return row == 0 ? nullptr : &m_rows[std::size_t(row) - 1];
}

void AvatarRoster::clear()
{
    m_rows = {};
    m_rowByName.clear();
    m_sessionCounts.clear();
    m_freedRows.clear();
}

int AvatarRoster::lowestFreeRow() const
{
    // With no gap to fill this is one past the last row, which tells insert to grow.
    return m_freedRows.empty() ? int(m_rows.size()) + 1 : *m_freedRows.begin();
}
