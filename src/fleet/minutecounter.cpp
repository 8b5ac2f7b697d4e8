/*
 * Adds up the one-second buckets, from the second under way back through the ring.
 */
#include "minutecounter.h"

int MinuteCounter::lastMinute(qint64 nowMs) const
{
    const qint64 second = nowMs / 1000;
    qint64 sum = 0;
    for (int age = 0; age < CountRing::Units; ++age)
        sum += m_seconds.at(second - age);
    return int(sum);
}
