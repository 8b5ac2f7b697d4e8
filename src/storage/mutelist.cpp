/*
 * Works on a fixed array in which an empty string marks a free entry; callers count entries from
 * 1, the array from 0.
 */
#include "mutelist.h"

bool MuteList::contains(const QString &name) const
{
    for (const QString &entry : m_entries)
        if (entry == name)
            return true;
    return false;
}

bool MuteList::add(const QString &name)
{
    for (QString &entry : m_entries) {
        if (entry.isEmpty()) {
            entry = name;
            return true;
        }
    }
    return false;
}

bool MuteList::removeName(const QString &name)
{
    for (int k = 1; k <= Capacity; ++k) {
        if (entry(k) == name) {
            removeAt(k);
            return true;
        }
    }
    return false;
}

void MuteList::removeAt(int entry)
{
    if (entry < 1 || entry > Capacity)
        return;
    // Removing entry 98 copies 99 into 98 and 100 into 99, then the last is cleared.
    for (int k = entry; k < Capacity; ++k)
        m_entries.at(k - 1) = m_entries.at(k);
    m_entries.back().clear();
}
