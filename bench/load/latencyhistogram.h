#pragma once

#include <array>
#include <cstdint>

// Latencies in microseconds, kept to about 1.5 % in constant memory, so each
// receiving thread keeps its own and they are merged once at the end.
class LatencyHistogram final
{
public:
    void add(std::int64_t micros);
    void merge(const LatencyHistogram &other);
    void clear() { *this = LatencyHistogram(); }

    std::uint64_t count() const { return m_count; }
    std::int64_t max() const { return m_max; }
    // The value below which the fraction q (0..1) of the samples lie.
    std::int64_t quantile(double q) const;

private:
    static constexpr int SubBits = 6; // 64 steps per power of two
    static constexpr int Buckets = (40 - SubBits + 1) << SubBits;
    static int bucketOf(std::uint64_t value);
    static std::int64_t valueOf(int bucket);

    std::array<std::uint64_t, Buckets> m_buckets{};
    std::uint64_t m_count = 0;
    std::int64_t m_max = 0;
};
