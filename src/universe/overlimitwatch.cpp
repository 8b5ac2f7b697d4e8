#include "overlimitwatch.h"

#include <algorithm>
#include <cmath>

OverLimitWatch::OverLimitWatch(double closeAfterSeconds)
{
    // Some 30 years: a window that long is none, and the sums stay in range.
    constexpr double LongestNs = 1e18;
    m_windowNs =
        static_cast<qint64>(std::clamp(std::ceil(closeAfterSeconds * 1e9 / Windows), 1.0, LongestNs));
}

bool OverLimitWatch::count(bool refused, qint64 nowNs)
{
    if (m_windowNs <= 0)
        return false;
    if (m_windowStartNs < 0)
        m_windowStartNs = nowNs;
    if (nowNs - m_windowStartNs >= m_windowNs) {
        const bool over = m_refused > m_admitted;
        m_overWindows = over ? m_overWindows + 1 : 0;
        m_expired = m_expired || m_overWindows >= Windows;
        const qint64 passed = (nowNs - m_windowStartNs) / m_windowNs;
        if (passed > 1)
            m_overWindows = 0; // windows without a request in between
        m_windowStartNs += passed * m_windowNs;
        m_admitted = 0;
        m_refused = 0;
    }
    ++(refused ? m_refused : m_admitted);
    return m_expired;
}
