/*
 * Runs two configurations of the load bench in alternation and compares them. Each side starts as
 * a copy of the shared options, then gets its own programs and an argument list filtered against
 * what those programs print for --help. All of this is settled before the first round, so an
 * unsuitable argument ends the comparison before any load runs. The rounds then collect one set of
 * figures per side, and the comparison table is printed after the last one.
 */
#include "sidebyside.h"

#include "comparisontable.h"
#include "knownoptions.h"
#include "loadrun.h"

#include <cstdio>
#include <map>

namespace {

// For messages only: words are parted by single spaces without quoting, so {"--events", "pump"}
// reads "--events pump" and an empty list reads "(none)".
std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text.empty() ? "(none)" : text;
}

// Each program's --help, read once however often it appears.
class OptionCache final
{
public:
    const KnownOptions *of(const std::string &program)
    {
        // A std::map keeps its elements in place when others are added, so a pointer handed out
        // earlier stays valid for as long as the cache lives. A failed read is not stored.
        if (const auto found = m_known.find(program); found != m_known.end())
            return &found->second;
        std::string error;
        const auto known = readKnownOptions(program, error);
        if (!known) {
            std::fprintf(stderr, "tevo-loadbench: cannot read the options of %s: %s\n", program.c_str(),
                         error.c_str());
            return nullptr;
        }
        return &m_known.emplace(program, *known).first->second;
    }

private:
    std::map<std::string, KnownOptions> m_known;
};

// One side of the comparison: its label and the figures gathered per round, the options each of
// its runs gets, and the shared arguments it had to do without.
struct Side
{
    ComparedSide compared;
    LoadOptions run;
    std::vector<std::string> leftOut;
};

// The arguments a side's program gets: the shared ones it knows, then its
// own, which it must know. False (after saying why) when an argument suits
// neither program, or a side's own one not its program.
bool argumentsFor(const std::vector<std::string> &shared, const std::vector<std::string> &own,
                  const KnownOptions &program, const KnownOptions &other, const std::string &programName,
                  std::vector<std::string> &into, std::vector<std::string> &leftOut)
{
    const ArgumentSplit common = splitArguments(shared, program, other);
    // Passing the program as its own counterpart puts every argument it does not know into
    // dropped. A side's own argument is therefore refused even if the other side's program would
    // know it.
    const ArgumentSplit mine = splitArguments(own, program, program);
    if (!common.unknownToBoth.empty() || !mine.dropped.empty()) {
        // When both kinds of fault occur, only the shared arguments are named.
        std::fprintf(stderr, "tevo-loadbench: %s does not list %s in its --help\n", programName.c_str(),
                     joined(common.unknownToBoth.empty() ? mine.dropped : common.unknownToBoth).c_str());
        return false;
    }
    // This replaces the list rather than adding to it, because the side's options begin as a copy
    // that already holds the shared arguments unfiltered.
    into = common.kept;
    into.insert(into.end(), mine.kept.begin(), mine.kept.end());
    for (const std::string &dropped : common.dropped)
        leftOut.emplace_back(programName + ": ").append(dropped);
    return true;
}

} // namespace

int runSideBySide(const LoadOptions &options, const std::filesystem::path &dir)
{
    const SideBySideOptions &s = options.sideBySide;
    Side oldSide{{s.oldLabel, {}}, options, {}}, newSide{{s.newLabel, {}}, options, {}};
    // An old program left empty falls back to the shared one, so a comparison can differ in the
    // server alone, the fleet alone or just the arguments.
    oldSide.run.universe = s.oldUniverse.empty() ? options.universe : s.oldUniverse;
    oldSide.run.phonebot = s.oldPhonebot.empty() ? options.phonebot : s.oldPhonebot;

    OptionCache cache;
    const KnownOptions *oldUniverse = cache.of(oldSide.run.universe),
                       *newUniverse = cache.of(options.universe);
    const KnownOptions *oldFleet = cache.of(oldSide.run.phonebot), *newFleet = cache.of(options.phonebot);
    // Tested only after all four lookups, so one attempt reports each program that could not be
    // read.
    if (!oldUniverse || !newUniverse || !oldFleet || !newFleet)
        return 2;
    if (!argumentsFor(options.universeArgs, s.oldUniverseArgs, *oldUniverse, *newUniverse,
                      oldSide.run.universe, oldSide.run.universeArgs, oldSide.leftOut) ||
        !argumentsFor(options.universeArgs, s.newUniverseArgs, *newUniverse, *oldUniverse, options.universe,
                      newSide.run.universeArgs, newSide.leftOut) ||
        !argumentsFor(options.fleetArgs, s.oldFleetArgs, *oldFleet, *newFleet, oldSide.run.phonebot,
                      oldSide.run.fleetArgs, oldSide.leftOut) ||
        !argumentsFor(options.fleetArgs, s.newFleetArgs, *newFleet, *oldFleet, options.phonebot,
                      newSide.run.fleetArgs, newSide.leftOut))
        return 2;

    std::printf("side by side: %d rounds, the sides in turn, the first swapped each round\n", s.rounds);
    for (const Side *side : {&oldSide, &newSide}) {
        std::printf("  %s: %s, %s\n", side->compared.label.c_str(), side->run.universe.c_str(),
                    side->run.phonebot.c_str());
        std::printf("    server arguments: %s; fleet arguments: %s\n", joined(side->run.universeArgs).c_str(),
                    joined(side->run.fleetArgs).c_str());
        for (const std::string &left : side->leftOut)
            std::printf("    left out, not in the program's --help: %s\n", left.c_str());
    }
    std::fflush(stdout);

    bool allExact = true;
    for (int round = 1; round <= s.rounds; ++round) {
        // Swapping who goes first each round keeps a drift of the machine
        // (a neighbour's load starting, caches warming) off one side.
        Side *first = round % 2 ? &oldSide : &newSide, *second = round % 2 ? &newSide : &oldSide;
        // With three rounds the order is old, new, new, old, old, new.
        for (Side *side : {first, second}) {
            std::printf("\n=== round %d of %d: %s ===\n", round, s.rounds, side->compared.label.c_str());
            std::fflush(stdout);
            // The folder is named by the side's role, not its label, so equal labels or ones with
            // a slash still give distinct folders such as round1-old and round1-new.
            const std::filesystem::path runDir =
                dir / ("round" + std::to_string(round) + "-" + (side == &oldSide ? "old" : "new"));
            std::filesystem::create_directories(runDir);
            RunFigures figures;
            const int code = runLoad(side->run, runDir, figures);
            // Code 2 abandons the whole comparison without a table. Any other code keeps the run's
            // figures, so both sides have one entry per round, in round order, when the table is
            // printed.
            if (code == 2) {
                std::fprintf(stderr, "tevo-loadbench: the %s side's run %d did not start\n",
                             side->compared.label.c_str(), round);
                return 2;
            }
            // One inexact run makes the final result 1, but the remaining rounds still go ahead.
            allExact = allExact && code == 0;
            side->compared.rounds.push_back(std::move(figures));
        }
    }
    printComparison(oldSide.compared, newSide.compared, options.settle);
    for (const Side *side : {&oldSide, &newSide})
        for (const std::string &left : side->leftOut)
            std::printf("(%s left out %s)\n", side->compared.label.c_str(), left.c_str());
    std::printf("result: %s\n", allExact ? "every delivery exact in every run" : "DELIVERY FAULTS");
    std::fflush(stdout);
    return allExact ? 0 : 1;
}
