#pragma once

#include "loadlayout.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Counts every delivery per (line, hearer), and for relayed copies per
// (line, hearer, bot of the hearer's world), so the check is exact: not
// just "enough arrived" but "each bot said it exactly as often as the
// relay rules make it". Each hearer is counted by one receiving thread
// only, so the counters need no locks.
class DeliveryTally final
{
public:
    DeliveryTally(const LoadLayout &layout, std::size_t lines);

    void direct(std::uint32_t line, int hearer) { bump(m_direct[index(line, hearer)]); }
    void relayed(std::uint32_t line, int hearer, int bot)
    {
        bump(m_relayed[index(line, hearer) * static_cast<std::size_t>(m_bots) +
                       static_cast<std::size_t>(bot)]);
    }

    struct Verdict
    {
        std::uint64_t pairs = 0;          // (line, hearer) pairs checked, the speaker excluded
        std::uint64_t wrongPairs = 0;     // pairs whose counts differ from the rules
        std::uint64_t missingCopies = 0;  // deliveries that never came
        std::uint64_t extraCopies = 0;    // deliveries beyond the rules' count
        std::vector<std::string> samples; // the first few wrong pairs, readable
        void add(const Verdict &other);
    };
    // Checks lines [first, last) said by the given speakers.
    Verdict verify(std::uint32_t first, std::uint32_t last, const std::vector<int> &speakers) const;

private:
    // One thread writes each counter; verify() may read while strays still
    // arrive, so both sides go through relaxed atomics (plain moves on x86).
    static void bump(std::uint8_t &counter)
    {
        std::atomic_ref<std::uint8_t> value(counter);
        const std::uint8_t now = value.load(std::memory_order_relaxed);
        if (now < 255)
            value.store(static_cast<std::uint8_t>(now + 1), std::memory_order_relaxed);
    }
    static int read(std::uint8_t &counter)
    {
        return std::atomic_ref<std::uint8_t>(counter).load(std::memory_order_relaxed);
    }
    std::size_t index(std::uint32_t line, int hearer) const
    {
        return static_cast<std::size_t>(line) * static_cast<std::size_t>(m_people) +
               static_cast<std::size_t>(hearer);
    }

    const LoadLayout &m_layout;
    int m_people = 0;
    int m_bots = 0;
    std::unique_ptr<std::uint8_t[]> m_direct;
    std::unique_ptr<std::uint8_t[]> m_relayed;
};
