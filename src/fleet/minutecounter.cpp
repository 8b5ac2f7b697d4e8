/*
 * Keeps one count for each second in a ring of sixty buckets, so memory stays fixed and old counts
 * drop out by their stamp without being cleared.
 */
#include "minutecounter.h"

void MinuteCounter::add(qint64 nowMs)
{
    const qint64 second = nowMs / 1000;
    const auto bucket = std::size_t(second % Seconds);
    // At second 125, bucket 5 may still hold the count of second 65, so it restarts at 0.
    if (m_second.at(bucket) != second) {
        m_second.at(bucket) = second;
        m_counts.at(bucket) = 0;
    }
    ++m_counts.at(bucket);
}

int MinuteCounter::lastMinute(qint64 nowMs) const
{
    const qint64 second = nowMs / 1000;
    qint64 sum = 0;
    for (int i = 0; i < Seconds; ++i) {
        const qint64 age = second - m_second.at(std::size_t(i));
        if (age >= 0 && age < Seconds)
            sum += m_counts.at(std::size_t(i));
    }
    return int(sum);
}
