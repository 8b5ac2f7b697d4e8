#pragma once

#include "loadlayout.h"

#include <optional>
#include <string>
#include <vector>

struct LoadOptions
{
    LoadLayout layout;
    std::vector<double> rates{10.0}; // lines per second, one phase each
    double seconds = 10;             // per phase
    std::uint64_t seed = 1;
    std::string universe = TEVO_UNIVERSE_BIN;
    std::string phonebot = TEVO_PHONEBOT_BIN;
    std::vector<std::string> universeArgs;
    std::vector<std::string> fleetArgs;
    int threads = 0;    // receiving threads; 0 picks from the people
    double quiet = 10;  // seconds without a delivery that end a phase's drain
    int pings = 5000;   // per ping measurement
    double settle = 10; // seconds of rest before the idle memory and after the load
    bool emptyStart = true;
    bool keep = false; // keep the run's folder
};

// The options from the command line, or nothing after printing the reason
// (or the help) to standard error.
std::optional<LoadOptions> parseLoadOptions(int argc, char **argv, bool &helpShown);
