#pragma once

#include "countring.h"

#include <QtGlobal>

#include <array>

// Counts events per minute over the last hour, in one-minute buckets on
// the stats clock, so the history stays right however rarely it is read
// and costs no timer (as MinuteCounter does for the last minute).
class MinuteHistory final
{
public:
    static constexpr int Minutes = CountRing::Units;

    void add(qint64 nowMs);
    // The counts of the last Minutes minutes, oldest first; the last one is
    // the minute under way.
    std::array<quint32, Minutes> perMinute(qint64 nowMs) const;

private:
    CountRing m_minutes;
};
