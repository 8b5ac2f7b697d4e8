/*
 * Flattens the planned phases into parallel vectors where a line's id is its index in each, so ids
 * run on across phases.
 */
#include "linebook.h"

#include <chrono>

LineBook::LineBook(const LoadLayout &layout, const std::vector<std::vector<PlannedLine>> &phases)
{
    for (std::size_t p = 0; p < phases.size(); ++p) {
        phaseStart.push_back(static_cast<std::uint32_t>(speaker.size()));
        for (const PlannedLine &line : phases[p]) {
            const auto id = static_cast<std::uint32_t>(speaker.size());
            speaker.push_back(line.speaker);
            phase.push_back(static_cast<int>(p));
            plannedNs.push_back(line.atNs);
            text.push_back(layout.lineText(id));
            relayed.push_back(layout.personName(line.speaker) + ":      " + text.back());
        }
    }
    // This closing entry lets endOf() read phase + 1 for the last phase too; an empty phase has
    // equal bounds.
    phaseStart.push_back(static_cast<std::uint32_t>(speaker.size()));
    // make_unique zeroes the array, which marks each line as not yet sent.
    sentNs = std::make_unique<std::atomic<std::int64_t>[]>(speaker.size());
}

std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
