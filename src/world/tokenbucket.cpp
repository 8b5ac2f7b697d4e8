/*
 * Refills from elapsed time on each call, capped at the burst; an earlier time adds nothing.
 */
#include "tokenbucket.h"

#include <algorithm>

bool TokenBucket::take(qint64 nowNs)
{
    if (m_lastNs >= 0 && nowNs > m_lastNs)
        m_tokens = std::min(m_burst, m_tokens + static_cast<double>(nowNs - m_lastNs) * m_rate / 1e9);
    m_lastNs = std::max(m_lastNs, nowNs);
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}
