#include "overlimitwatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

OverLimitWatch::OverLimitWatch(double closeAfterSeconds)
{
    const double ns = std::ceil(closeAfterSeconds * 1e9 / Windows);
    m_windowNs = ns >= double(std::numeric_limits<qint64>::max() / 2) ? std::numeric_limits<qint64>::max() / 2
                                                                      : std::max<qint64>(1, qint64(ns));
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
