#pragma once

#include <QString>

#include <array>

// Up to 100 avatar names whose chat the fleet does not relay. Names keep
// their entry numbers; removing one closes the gap behind it.
class MuteList final
{
public:
    static constexpr int Capacity = 100;

    bool contains(const QString &name) const;
    // Puts the name into the first free entry; false when none is free.
    bool add(const QString &name);
    // Removes the first entry equal to the name; false when none is.
    bool removeName(const QString &name);
    // Removes entry k (1 to 100) and moves the ones behind it up.
    void removeAt(int entry);

    const QString &entry(int k) const { return m_entries.at(k - 1); }
    void setEntry(int k, const QString &name) { m_entries.at(k - 1) = name; }
    void clear() { m_entries.fill(QString()); }

private:
    std::array<QString, Capacity> m_entries;
};
