/*
 * Files events under whole minutes of the stats clock and reads them back in time order.
 */
#include "minutehistory.h"

namespace {
constexpr qint64 MinuteMs = 60000;
}

void MinuteHistory::add(qint64 nowMs)
{
    m_minutes.add(nowMs / MinuteMs);
}

std::array<quint32, MinuteHistory::Minutes> MinuteHistory::perMinute(qint64 nowMs) const
{
    const qint64 now = nowMs / MinuteMs;
    std::array<quint32, Minutes> counts{};
    // Age 0, the minute under way, lands in the last element.
    for (int age = 0; age < Minutes; ++age)
        counts.at(std::size_t(Minutes - 1 - age)) = m_minutes.at(now - age);
    return counts;
}
