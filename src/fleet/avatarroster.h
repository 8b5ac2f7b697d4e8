#pragma once

#include "fleetlimits.h"

#include <QHash>
#include <QString>

#include <map>
#include <set>

struct RosterRow
{
    QString Name;
    qint32 CitizenNumber = 0; // the citizen number of the avatar's privilege
    qint32 Session = 0;
};

// The avatars one slot's bot sees: up to 9999 numbered rows, a new avatar
// taking the lowest free row. Only rows in use take memory, and the name and
// session look-ups are hashed, because the relay asks every slot about the
// speaker's session for every heard line.
class AvatarRoster final
{
public:
    static constexpr int Capacity = FleetLimits::RosterRows;

    // Records the avatar in the lowest free row and gives the row number;
    // 0 when the name is already recorded, is empty, or no row is free.
    int insert(const QString &name, qint32 citizenNumber, qint32 session);

    // Frees the row holding the name; gives its number, 0 when none held it.
    int remove(const QString &name);

    // The row holding the name, or nullptr.
    const RosterRow *find(const QString &name) const;
    int rowOf(const QString &name) const { return m_rowByName.value(name); }
    bool containsName(const QString &name) const { return m_rowByName.contains(name); }
    bool containsSession(qint32 session) const { return m_sessionCounts.contains(session); }

    int count() const { return int(m_rows.size()); }
    bool isFull() const { return count() >= Capacity; }
    void clear();

    // Rows in use in ascending row order: for (const auto &[row, avatar] : roster.rows()).
    const std::map<int, RosterRow> &rows() const { return m_rows; }

private:
    int lowestFreeRow() const;

    std::map<int, RosterRow> m_rows;
    QHash<QString, int> m_rowByName;
    QHash<qint32, int> m_sessionCounts; // rows holding each session
    std::set<int> m_freedRows;          // free rows below m_nextUnused
    int m_nextUnused = 1;
};
