#include "countring.h"

#include <algorithm>

namespace {
std::size_t bucketOf(qint64 unit)
{
    return std::size_t(unit % CountRing::Units);
}
} // namespace

void CountRing::add(qint64 unit)
{
    if (unit < 0)
        return;
    if (unit > m_newest) {
        // The units the window moves over start from zero; at most one
        // round of buckets however long the quiet was.
        for (qint64 fresh = std::max(m_newest + 1, unit - Units + 1); fresh <= unit; ++fresh)
            m_counts.at(bucketOf(fresh)) = 0;
        m_newest = unit;
    } else if (unit <= m_newest - Units) {
        return;
    }
    ++m_counts.at(bucketOf(unit));
}

quint32 CountRing::at(qint64 unit) const
{
    if (unit < 0 || unit > m_newest || unit <= m_newest - Units)
        return 0;
    return m_counts.at(bucketOf(unit));
}
