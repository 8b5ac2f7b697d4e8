#include "minutehistory.h"

namespace {
constexpr qint64 MinuteMs = 60000;
}

void MinuteHistory::add(qint64 nowMs)
{
    const qint64 minute = nowMs / MinuteMs;
    const auto bucket = std::size_t(minute % Minutes);
    if (m_minute.at(bucket) != minute) {
        m_minute.at(bucket) = minute;
        m_counts.at(bucket) = 0;
    }
    ++m_counts.at(bucket);
}

std::array<quint32, MinuteHistory::Minutes> MinuteHistory::perMinute(qint64 nowMs) const
{
    const qint64 now = nowMs / MinuteMs;
    std::array<quint32, Minutes> counts{};
    for (int age = 0; age < Minutes; ++age) {
        const qint64 minute = now - age;
        if (minute < 0)
            break;
        const auto bucket = std::size_t(minute % Minutes);
        if (m_minute.at(bucket) == minute)
            counts.at(std::size_t(Minutes - 1 - age)) = m_counts.at(bucket);
    }
    return counts;
}
