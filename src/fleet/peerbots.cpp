/*
 * Keeps a fixed table of name and session pairs in which an empty name marks a free record, so the
 * table never grows and searches pass over empty names.
 */
#include "peerbots.h"

// Does not look for the name first, so adding it twice takes up two records.
bool PeerBots::add(const QString &name, qint32 session)
{
    for (PeerRecord &record : m_records) {
        if (record.Name.isEmpty()) {
            record = {name, session};
            return true;
        }
    }
    return false;
}

// The pointer leads into the table itself: a write through it changes the record, and after
// removeName or clear it points to a free one.
PeerRecord *PeerBots::find(const QString &name)
{
    for (PeerRecord &record : m_records)
        if (!record.Name.isEmpty() && record.Name == name)
            return &record;
    return nullptr;
}

void PeerBots::removeName(const QString &name)
{
    for (PeerRecord &record : m_records)
        if (record.Name == name)
            record = {};
}

bool PeerBots::matches(const QString &name, qint32 session) const
{
    for (const PeerRecord &record : m_records)
        if (!record.Name.isEmpty() && record.Name == name && record.Session == session)
            return true;
    return false;
}

bool PeerBots::any() const
{
    for (const PeerRecord &record : m_records)
        if (!record.Name.isEmpty())
            return true;
    return false;
}

void PeerBots::clear()
{
    m_records.fill({});
}
