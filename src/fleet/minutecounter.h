#pragma once

#include "countring.h"

#include <QtGlobal>

// Counts events over the last sixty seconds in one-second buckets, so the
// count stays right however rarely it is read and costs no timer.
class MinuteCounter final
{
public:
    void add(qint64 nowMs) { m_seconds.add(nowMs / 1000); }
    int lastMinute(qint64 nowMs) const;

private:
    CountRing m_seconds;
};
