#pragma once

#include <QtGlobal>

// A rate limit: holds up to `burst` tokens, gains `perSecond` of them each
// second, and each allowed action takes one. Time is passed in, so the
// bucket is pure and a test can step through it. The universe holds its
// clients to the protocol's rates with it; the world control paces its own
// sends below them.
class TokenBucket final
{
public:
    TokenBucket() = default;
    TokenBucket(double perSecond, double burst) : m_rate(perSecond), m_burst(burst), m_tokens(burst) {}

    // Takes a token at `nowNs` (any monotonic clock in nanoseconds) if one
    // is there.
    bool take(qint64 nowNs);

private:
    double m_rate = 0;
    double m_burst = 0;
    double m_tokens = 0;
    qint64 m_lastNs = -1;
};
