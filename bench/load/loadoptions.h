#pragma once

#include "loadlayout.h"

#include <optional>
#include <string>
#include <vector>

// Two builds, or two modes of one, run in turn over the same load: the
// "new" side is this run's --universe and --phonebot, the "old" side the
// baseline's (this build's when none is named).
struct SideBySideOptions
{
    bool wanted = false;
    int rounds = 3;
    std::string oldUniverse, oldPhonebot; // empty: the new side's
    std::vector<std::string> oldUniverseArgs, newUniverseArgs;
    std::vector<std::string> oldFleetArgs, newFleetArgs;
    std::string oldLabel = "old", newLabel = "new";
};

struct LoadOptions
{
    LoadLayout layout;
    std::vector<double> rates{10.0}; // lines per second, one phase each
    double seconds = 10;             // per phase
    std::uint64_t seed = 1;
    std::string universe = TEVO_UNIVERSE_BIN;
    std::string phonebot = TEVO_PHONEBOT_BIN;
    std::vector<std::string> universeArgs; // side by side: both sides', each as far as it knows them
    std::vector<std::string> fleetArgs;
    int threads = 0;    // receiving threads; 0 picks from the people
    double quiet = 10;  // seconds without a delivery that end a phase's drain
    int pings = 5000;   // per ping measurement
    double settle = 10; // seconds of rest before the idle memory and after the load
    bool emptyStart = true;
    bool keep = false; // keep the run's folder
    SideBySideOptions sideBySide;
};

// The options from the command line, or nothing after printing the reason
// (or the help) to standard error.
std::optional<LoadOptions> parseLoadOptions(int argc, char **argv, bool &helpShown);
