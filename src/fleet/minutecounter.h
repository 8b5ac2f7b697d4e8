#pragma once

#include <QtGlobal>

#include <array>

// Counts events over the last sixty seconds in one-second buckets, so the
// count stays right however rarely it is read and costs no timer.
class MinuteCounter final
{
public:
    void add(qint64 nowMs);
    int lastMinute(qint64 nowMs) const;

private:
    static constexpr int Seconds = 60;
    std::array<quint32, Seconds> m_counts{};
    std::array<qint64, Seconds> m_second{}; // the second each bucket counts
};
