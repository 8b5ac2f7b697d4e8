#include "avatarroster.h"

int AvatarRoster::insert(const QString &name, qint32 citizenNumber, qint32 session)
{
    // An empty name equals a free row's name, so it counts as present.
    if (name.isEmpty() || m_rowByName.contains(name) || isFull())
        return 0;
    const int row = lowestFreeRow();
    if (row == m_nextUnused)
        ++m_nextUnused;
    else
        m_freedRows.erase(row);
    m_rows.emplace(row, RosterRow{name, citizenNumber, session});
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
    const auto entry = m_rows.find(row);
    const qint32 session = entry->second.Session;
    m_rows.erase(entry);
    if (--m_sessionCounts[session] == 0)
        m_sessionCounts.remove(session);
    if (row == m_nextUnused - 1) {
        // Give back the tail so the freed set stays small after departures.
        --m_nextUnused;
        while (!m_freedRows.empty() && *m_freedRows.rbegin() == m_nextUnused - 1) {
            m_freedRows.erase(std::prev(m_freedRows.end()));
            --m_nextUnused;
        }
    } else {
        m_freedRows.insert(row);
    }
    return row;
}

const RosterRow *AvatarRoster::find(const QString &name) const
{
    const int row = m_rowByName.value(name);
    if (row == 0)
        return nullptr;
    return &m_rows.at(row);
}

void AvatarRoster::clear()
{
    m_rows.clear();
    m_rowByName.clear();
    m_sessionCounts.clear();
    m_freedRows.clear();
    m_nextUnused = 1;
}

int AvatarRoster::lowestFreeRow() const
{
    return m_freedRows.empty() ? m_nextUnused : *m_freedRows.begin();
}
