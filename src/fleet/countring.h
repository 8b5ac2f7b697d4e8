#pragma once

#include <QtGlobal>

#include <array>

// Counts per clock unit (a second, a minute) for the last Units units,
// with one stamp for the newest unit instead of one per bucket: every
// slot keeps three of these for the status page, idle or not.
class CountRing final
{
public:
    static constexpr int Units = 60;

    // Counts one event in `unit`; a unit before the ring's window is lost.
    void add(qint64 unit);
    // The count of `unit`; 0 when it lies outside the window that ends at
    // the newest unit counted.
    quint32 at(qint64 unit) const;

private:
    std::array<quint32, Units> m_counts{};
    qint64 m_newest = 0; // the window is m_newest - Units + 1 .. m_newest
};
