/*
 * Turns the figures of two sides' runs into a Markdown table on standard output. A Pick takes one
 * figure out of a run and gives a negative number when the run has none; values() and ratios()
 * gather the picked numbers over the rounds, spreadOf() reduces them to median and range, and
 * cell() makes the text. printComparison() ties these together through its row helper, first phase
 * by phase, then for the figures of whole runs.
 */
#include "comparisontable.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Pick = std::function<double(const RunFigures &)>;

// The pattern must take exactly one double. Text beyond 63 characters is cut, not overrun.
std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// "3.54 (3.40-3.61)", or the one value when there is one round.
std::string cell(const Spread &s, const char *pattern)
{
    // A count of 0 is the only sign of "no value"; the zeros in median, low and high would
    // otherwise print as a real result.
    if (s.count == 0)
        return "-";
    std::string text = format(pattern, s.median);
    // Rounds that all gave the same value print it once, without a range.
    if (s.count > 1 && s.low != s.high)
        text += " (" + format(pattern, s.low) + "-" + format(pattern, s.high) + ")";
    return text;
}

// Ratios far below one (a latency that fell from seconds to a
// millisecond) keep a digit that means something.
std::string ratioCell(const Spread &s)
{
    // The lowest ratio picks the pattern for the whole cell: 0.0012 would print as 0.00x with two
    // digits, but prints as 0.0012x with four.
    return cell(s, s.count && s.low < 0.095 ? "%.4fx" : "%.2fx");
}

// Leaves out negative picks, the mark of a figure not taken, so the spread's count may be below
// the number of rounds. Zero is a real value and stays.
std::vector<double> values(const ComparedSide &side, const Pick &pick)
{
    std::vector<double> out;
    for (const RunFigures &figures : side.rounds)
        if (const double v = pick(figures); v >= 0)
            out.push_back(v);
    return out;
}

// The new/old ratio of each round in which both sides took the figure.
std::vector<double> ratios(const ComparedSide &oldSide, const ComparedSide &newSide, const Pick &pick)
{
    std::vector<double> out;
    // Rounds pair up by index; what one side has beyond the other's last round is ignored.
    for (std::size_t r = 0; r < oldSide.rounds.size() && r < newSide.rounds.size(); ++r) {
        const double was = pick(oldSide.rounds[r]), now = pick(newSide.rounds[r]);
        // An old value of 0 would divide by zero, while a new value of 0 is a fair ratio of 0. Old
        // 4, 0, 5 against new 2, 1, -1 leaves the one ratio 0.5.
        if (was > 0 && now >= 0)
            out.push_back(now / was);
    }
    return out;
}

double latencyMs(const LatencyHistogram &h, double q)
{
    // The histogram holds microseconds. An empty one gives -1, which values() and ratios() skip.
    return h.count() ? static_cast<double>(h.quantile(q)) / 1000.0 : -1;
}

// The phase's figure, or -1 when that run has no such phase.
Pick phase(std::size_t index, const std::function<double(const PhaseRow &)> &pick)
{
    // Both captures are copies, so the Pick stays valid after the lambda passed in is gone.
    return
        [index, pick](const RunFigures &f) { return index < f.phases.size() ? pick(f.phases[index]) : -1; };
}

} // namespace

// Takes its own copy, since the median and the range need sorted values.
Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.count = static_cast<int>(n);
    s.low = values.front();
    s.high = values.back();
    // An even count takes the mean of the middle two: 1, 2, 4, 10 gives 3.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return s;
}

void printComparison(const ComparedSide &oldSide, const ComparedSide &newSide, double settle)
{
    std::printf(
        "\nside by side, %zu rounds (median, and the range over the rounds; the ratio round by round):\n\n",
        std::max(oldSide.rounds.size(), newSide.rounds.size()));
    std::printf("| figure | %s | %s | %s/%s |\n|---|---|---|---|\n", oldSide.label.c_str(),
                newSide.label.c_str(), newSide.label.c_str(), oldSide.label.c_str());
    // A figure neither side took gets no row; one that a single side took shows "-" for the other
    // side and for the ratio. The ratio is the median of the rounds' ratios, not the ratio of the
    // medians: old 1, 2, 10 and new 3, 1, 10 have medians 2 and 3 but show 1.00x.
    const auto row = [&](const std::string &name, const Pick &pick, const char *pattern) {
        if (spreadOf(values(oldSide, pick)).count == 0 && spreadOf(values(newSide, pick)).count == 0)
            return;
        std::printf("| %s | %s | %s | %s |\n", name.c_str(),
                    cell(spreadOf(values(oldSide, pick)), pattern).c_str(),
                    cell(spreadOf(values(newSide, pick)), pattern).c_str(),
                    ratioCell(spreadOf(ratios(oldSide, newSide, pick))).c_str());
    };
    const auto exactCount = [](const ComparedSide &side,
                               const std::function<bool(const RunFigures &)> &exact) {
        int yes = 0;
        for (const RunFigures &f : side.rounds)
            yes += exact(f) ? 1 : 0;
        return std::to_string(yes) + " of " + std::to_string(side.rounds.size());
    };

    // Runs may hold different numbers of phases, so the longest one sets the count and shorter
    // runs are checked at each use.
    std::size_t phases = 0;
    for (const ComparedSide *side : {&oldSide, &newSide})
        for (const RunFigures &f : side->rounds)
            phases = std::max(phases, f.phases.size());
    for (std::size_t p = 0; p < phases; ++p) {
        double rate = 0;
        for (const ComparedSide *side : {&oldSide, &newSide})
            for (const RunFigures &f : side->rounds)
                if (p < f.phases.size())
                    rate = f.phases[p].rate;
        const std::string at = " at " + format("%g", rate) + " lines/s";
        // Milliseconds per line and seconds per 1,000 lines are the same number, so nothing is
        // converted: 3.5 ms x 1,000 is 3.5 s.
        row("fleet CPU, s per 1,000 offered lines" + at,
            phase(p, [](const PhaseRow &r) { return r.fleetMsPerLine; }), "%.2f");
        row("universe CPU, s per 1,000 offered lines" + at,
            phase(p, [](const PhaseRow &r) { return r.serverMsPerLine; }), "%.2f");
        row("relay latency p50, ms" + at, phase(p, [](const PhaseRow &r) { return latencyMs(r.relay, 0.5); }),
            "%.1f");
        row("relay latency p99, ms" + at,
            phase(p, [](const PhaseRow &r) { return latencyMs(r.relay, 0.99); }), "%.1f");
        row("same-world latency p99, ms" + at,
            phase(p, [](const PhaseRow &r) { return latencyMs(r.direct, 0.99); }), "%.1f");
        // A run without this phase counts as not exact, yet still counts in the "of N".
        const auto phaseExact = [p](const RunFigures &f) { return p < f.phases.size() && f.phases[p].exact; };
        std::printf("| deliveries exact%s | %s | %s | |\n", at.c_str(),
                    exactCount(oldSide, phaseExact).c_str(), exactCount(newSide, phaseExact).c_str());
    }
    row(
        "start-up of the bots, people present, s", [](const RunFigures &f) { return f.startPeople; }, "%.2f");
    row(
        "start-up of the bots, worlds empty, s", [](const RunFigures &f) { return f.startEmpty; }, "%.2f");
    row(
        "start-up, people present / empty",
        [](const RunFigures &f) {
            // Needs both start-up times: 6 s with people and 2 s without give 3.0x, and a missing
            // or zero divisor gives -1.
            return f.startEmpty > 0 && f.startPeople >= 0 ? f.startPeople / f.startEmpty : -1;
        },
        "%.1fx");
    row(
        "universe CPU per ping, people idle, us", [](const RunFigures &f) { return f.pingIdleMicros; },
        "%.1f");
    row(
        "universe RSS idle, people present, MB", [](const RunFigures &f) { return f.serverIdleRss; }, "%.1f");
    row(
        "universe RSS peak, MB", [](const RunFigures &f) { return f.serverPeakRss; }, "%.1f");
    const std::string after = format("%g", settle) + " s after the load";
    row(
        "universe RSS " + after + ", MB", [](const RunFigures &f) { return f.serverSettledRss; }, "%.1f");
    row(
        "universe RSS " + after + " / idle",
        [](const RunFigures &f) {
            return f.serverIdleRss > 0 && f.serverSettledRss >= 0 ? f.serverSettledRss / f.serverIdleRss : -1;
        },
        "%.2fx");
    row(
        "fleet RSS idle, people present, MB", [](const RunFigures &f) { return f.fleetIdleRss; }, "%.1f");
    row(
        "fleet RSS " + after + ", MB", [](const RunFigures &f) { return f.fleetSettledRss; }, "%.1f");
    std::printf("| runs with every delivery exact and a clean fleet exit | %s | %s | |\n",
                exactCount(oldSide, [](const RunFigures &f) { return f.exact; }).c_str(),
                exactCount(newSide, [](const RunFigures &f) { return f.exact; }).c_str());
}
