#pragma once

#include "loadlayout.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Every line of the run, planned before it starts: who says it, in which
// phase, its exact texts as heard near the speaker and as relayed, and the
// moment it was written to the server (0 until then).
struct LineBook
{
    LineBook(const LoadLayout &layout, const std::vector<std::vector<PlannedLine>> &phases);

    std::size_t size() const { return speaker.size(); }
    std::uint32_t firstOf(int phase) const { return phaseStart[static_cast<std::size_t>(phase)]; }
    std::uint32_t endOf(int phase) const { return phaseStart[static_cast<std::size_t>(phase) + 1]; }

    std::vector<int> speaker;
    std::vector<int> phase;
    std::vector<std::int64_t> plannedNs;
    std::vector<std::string> text;    // as said, and heard in the speaker's world
    std::vector<std::string> relayed; // "Name:      text", as the other worlds' bots say it
    std::vector<std::uint32_t> phaseStart;
    std::unique_ptr<std::atomic<std::int64_t>[]> sentNs;
};

std::int64_t monotonicNs();
