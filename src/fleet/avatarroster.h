#pragma once

#include "fleetlimits.h"

#include <QHash>
#include <QString>

#include <set>
#include <utility>
#include <vector>

struct RosterRow
{
    QString Name;             // "" marks a free row
    qint32 CitizenNumber = 0; // the citizen number of the avatar's privilege
    qint32 Session = 0;
};

// The avatars one slot's bot sees: up to 9999 numbered rows, a new avatar
// taking the lowest free row. Rows are held only up to the highest in use,
// and the name and session look-ups are hashed, because the relay asks
// every slot about the speaker's session for every heard line.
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

    int count() const { return int(m_rowByName.size()); }
    bool isFull() const { return count() >= Capacity; }
    void clear();

    // The rows in use in ascending row order, as (row number, row) pairs:
    // for (const auto &[row, avatar] : roster.rows()).
    class Rows;
    Rows rows() const;

private:
    int lowestFreeRow() const;

    std::vector<RosterRow> m_rows; // row r at index r - 1, up to the highest in use
    QHash<QString, int> m_rowByName;
    QHash<qint32, int> m_sessionCounts; // rows holding each session
    std::set<int> m_freedRows;          // free rows below the highest in use
};

class AvatarRoster::Rows final
{
public:
    class Iterator final
    {
    public:
        Iterator(const std::vector<RosterRow> &rows, std::size_t index) : m_rows(&rows), m_index(index)
        {
            skipFree();
        }
        std::pair<int, const RosterRow &> operator*() const { return {int(m_index) + 1, (*m_rows)[m_index]}; }
        Iterator &operator++()
        {
            ++m_index;
            skipFree();
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_index != other.m_index; }

    private:
        void skipFree()
        {
            while (m_index < m_rows->size() && (*m_rows)[m_index].Name.isEmpty())
                ++m_index;
        }
        const std::vector<RosterRow> *m_rows;
        std::size_t m_index;
    };

    explicit Rows(const std::vector<RosterRow> &rows) : m_rows(rows) {}
    Iterator begin() const { return {m_rows, 0}; }
    Iterator end() const { return {m_rows, m_rows.size()}; }

private:
    const std::vector<RosterRow> &m_rows;
};

inline AvatarRoster::Rows AvatarRoster::rows() const
{
    return Rows(m_rows);
}
