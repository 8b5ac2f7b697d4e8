/*
 * Counts samples in fixed buckets whose width doubles with each power of two, so relative
 * precision stays even. Adding maps a value to a bucket index, merging sums bucket by bucket, and
 * a quantile walks the counts upwards and maps the index back.
 */
#include "latencyhistogram.h"

#include <algorithm>
#include <bit>

int LatencyHistogram::bucketOf(std::uint64_t value)
{
    if (value < (1u << SubBits))
        return static_cast<int>(value);
    // 1000 has 10 bits, so magnitude is 4, sub is 125 & 63 = 61 and the bucket is 317;
    // valueOf(317) gives 125 << 3 = 1000, the bucket's lower edge. Values from 2^40 upwards share
    // the last bucket.
    const int magnitude = std::bit_width(value) - SubBits; // >= 1
    const auto sub = static_cast<int>((value >> (magnitude - 1)) & ((1u << SubBits) - 1));
    return std::min(Buckets - 1, (magnitude << SubBits) + sub);
}

std::int64_t LatencyHistogram::valueOf(int bucket)
{
    const int magnitude = bucket >> SubBits;
    const int sub = bucket & ((1 << SubBits) - 1);
    if (magnitude == 0)
        return sub;
    return static_cast<std::int64_t>((std::uint64_t(1) << SubBits) | std::uint64_t(sub)) << (magnitude - 1);
}

void LatencyHistogram::add(std::int64_t micros)
{
    const std::uint64_t value = micros < 0 ? 0 : static_cast<std::uint64_t>(micros);
    ++m_buckets[static_cast<std::size_t>(bucketOf(value))];
    ++m_count;
    m_max = std::max<std::int64_t>(m_max, static_cast<std::int64_t>(value));
}

void LatencyHistogram::merge(const LatencyHistogram &other)
{
    for (std::size_t b = 0; b < m_buckets.size(); ++b)
        m_buckets[b] += other.m_buckets[b];
    m_count += other.m_count;
    m_max = std::max(m_max, other.m_max);
}

std::int64_t LatencyHistogram::quantile(double q) const
{
    if (m_count == 0)
        return 0;
    const auto rank = static_cast<std::uint64_t>(q * static_cast<double>(m_count - 1)) + 1;
    std::uint64_t seen = 0;
    for (std::size_t b = 0; b < m_buckets.size(); ++b) {
        seen += m_buckets[b];
        if (seen >= rank)
            return std::min(valueOf(static_cast<int>(b)), m_max);
    }
    return m_max;
}
