/*
 * Keeps one token bucket per speaker name and answers from it whether a line is within the share.
 */
#include "speakershares.h"

#include <algorithm>
#include <iterator>

namespace {
// An idle share is whole again after this long.
constexpr qint64 RefillNs = static_cast<qint64>(SpeakerShares::Burst / SpeakerShares::PerSecond * 1e9);
} // namespace

bool SpeakerShares::withinShare(const QString &speaker, qint64 nowNs)
{
    // Sweeping before the lookup keeps the reference below valid.
    if (m_shares.size() >= m_sweepAt)
        forgetIdle(nowNs);
    Share &share = m_shares[speaker];
    share.lastNs = nowNs;
    return share.bucket.take(nowNs);
}

void SpeakerShares::forgetIdle(qint64 nowNs)
{
    for (auto it = m_shares.begin(); it != m_shares.end();)
        it = nowNs - it->lastNs >= RefillNs ? m_shares.erase(it) : std::next(it);
    // With 1500 shares left the next sweep comes at 3000; with 200, at 1024.
    m_sweepAt = std::max(ForgetAbove, 2 * m_shares.size());
}
