/*
 * Reads the bench's command line into a LoadOptions in one pass from left to right. Plain flags
 * are handled first, then each other option takes the word after it as its value, with numbers
 * checked by number() or by the whole helper built on it. The first bad option ends the pass with
 * a message on standard error and no options. The check that depends on two options, and the
 * default number of threads, wait until the pass is over.
 */
#include "loadoptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

// The defaults and ranges in this text are written by hand, so a change to a check in
// parseLoadOptions() or to a default needs the same change here.
const char *const Usage =
    "usage: tevo-loadbench [options]\n"
    "Starts tevo-universe and tevo-phonebot --headless on 127.0.0.1, drives people over the\n"
    "world protocol and prints relay latency, CPU and memory figures.\n"
    "  --worlds N             worlds (default 10)\n"
    "  --bots-per-world N     bots in each world; worlds x bots at most 50 (default 5)\n"
    "  --people N             people, spread over the worlds in turn (default 2000)\n"
    "  --rate R[,R...]        lines per second, Poisson; one phase per rate (default 10)\n"
    "  --duration S           seconds of each phase (default 10)\n"
    "  --seed N               seed of the planned lines (default 1)\n"
    "  --text-length N        characters of each line, 12 to 200 (default 40)\n"
    "  --universe PATH        the server to run (default: this build's)\n"
    "  --phonebot PATH        the fleet to run (default: this build's)\n"
    "  --universe-arg ARG     an extra argument for the server (repeatable)\n"
    "  --fleet-arg ARG        an extra argument for the fleet (repeatable), e.g. --events\n"
    "  --settle S             seconds of rest before the idle memory figures and after the\n"
    "                         load before the last ones, 0 skips (default 10)\n"
    "  --threads N            the driver's receiving threads (default: one per 250 people, 1 to 8)\n"
    "  --quiet S              seconds without a delivery that end a phase's wait (default 10)\n"
    "  --pings N              pings per server-cost measurement (at most 3 s), 0 skips (default 5000)\n"
    "  --no-empty-start       skip timing the fleet's start into empty worlds\n"
    "  --keep                 keep the run's folder (configuration, settings, logs)\n"
    "Side by side: the options below run two builds, or two modes of one build, in turn\n"
    "over the same planned load, and end with one table of both sides' figures (median\n"
    "and range over the rounds) and the ratio new/old. The new side is --universe and\n"
    "--phonebot; --universe-arg and --fleet-arg go to both sides, each side leaving out\n"
    "the options its program's --help does not list.\n"
    "  --baseline DIR         the old side: the programs of another build folder\n"
    "  --old-universe PATH    the old side's server (default: the new side's)\n"
    "  --old-phonebot PATH    the old side's fleet (default: the new side's)\n"
    "  --old-universe-arg ARG, --new-universe-arg ARG\n"
    "                         an extra argument for one side's server only (repeatable)\n"
    "  --old-fleet-arg ARG, --new-fleet-arg ARG\n"
    "                         an extra argument for one side's fleet only (repeatable),\n"
    "                         e.g. --new-fleet-arg --events --new-fleet-arg immediate\n"
    "  --rounds N             rounds, each running both sides, first one then the other in\n"
    "                         turn (default 3)\n"
    "  --old-label NAME, --new-label NAME\n"
    "                         the sides' names in the table (default old, new)\n"
    "Exit code 0 when every delivery matched the relay rules (side by side: in every run),\n"
    "1 when not, 2 on bad options or a failed start.\n";

// A build folder's program: where this project's build puts it, by name.
std::string programIn(const std::string &dir, const char *name, const char *sourceFolder)
{
    // The first executable found wins, so a program in bin/ hides one of the same name in the
    // source folder's place or at the top. An empty result means none of the three can be run.
    for (const std::string &candidate :
         {dir + "/bin/" + name, dir + "/src/" + sourceFolder + "/" + name, dir + "/" + name})
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}

// The whole text must be a number: "10s" fails because strtod stops at the 's', and an empty text
// because it never moves. NaN fails both comparisons and infinity the upper one. The value is
// written even when the answer is false.
bool number(const char *text, double &value, double low, double high)
{
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

std::optional<LoadOptions> parseLoadOptions(int argc, char **argv, bool &helpShown)
{
    LoadOptions options;
    // Its wanted flag is what makes main() call runSideBySide() instead of runLoad(), so an option
    // that asks for a comparison has to set it.
    SideBySideOptions &side = options.sideBySide;
    helpShown = false;
    // An empty result alone does not tell bad options from a request for help: main() exits with 2
    // here because helpShown is still false, and with 0 after --help.
    const auto fail = [](const std::string &why) {
        std::fprintf(stderr, "tevo-loadbench: %s (see --help)\n", why.c_str());
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stderr);
            helpShown = true;
            return std::nullopt;
        }
        // The options without a value must be handled before the next word is taken, or they would
        // swallow the option that follows them.
        if (arg == "--no-empty-start") {
            options.emptyStart = false;
            continue;
        }
        if (arg == "--keep") {
            options.keep = true;
            continue;
        }
        // At the last word a known option without its value and an unknown option look alike,
        // hence the message that names both.
        if (i + 1 >= argc)
            return fail(arg + " wants a value or is unknown");
        // The next word is taken as it stands, even with leading dashes, which lets "--fleet-arg
        // --events" pass an option on. The ++i keeps the loop from reading it again as one of the
        // bench's own.
        const char *value = argv[++i];
        double v = 0;
        // The range is tested first, so the cast to int only sees values that fit. 2.5 becomes 2,
        // differs and is refused; "1e3" is accepted as 1000. The target is written only on
        // success.
        const auto whole = [&](double low, double high, int &out) {
            if (!number(value, v, low, high) || v != static_cast<int>(v))
                return false;
            out = static_cast<int>(v);
            return true;
        };
        if (arg == "--worlds") {
            if (!whole(1, 50, options.layout.worlds))
                return fail("--worlds wants a whole number from 1 to 50");
        } else if (arg == "--bots-per-world") {
            if (!whole(1, 50, options.layout.botsPerWorld))
                return fail("--bots-per-world wants a whole number from 1 to 50");
        } else if (arg == "--people") {
            if (!whole(1, 100000, options.layout.people))
                return fail("--people wants a whole number from 1 to 100000");
        } else if (arg == "--rate") {
            // The list replaces the default rate and that of an earlier --rate. "10,50" plans two
            // phases; "10,,50" fails on the empty item, and an empty value yields no item at all,
            // which the check after the loop catches.
            options.rates.clear();
            std::stringstream list(value);
            for (std::string item; std::getline(list, item, ',');) {
                if (!number(item.c_str(), v, 0.01, 100000))
                    return fail("--rate wants lines per second above 0, separated by commas");
                options.rates.push_back(v);
            }
            if (options.rates.empty())
                return fail("--rate wants at least one rate");
        } else if (arg == "--duration") {
            // Writes straight into the options; a refused number may be left there, but fail()
            // then gives up the whole result.
            if (!number(value, options.seconds, 0.1, 86400))
                return fail("--duration wants seconds from 0.1");
        } else if (arg == "--seed") {
            // A double holds each whole number up to 1e15 exactly, so the seed used is the seed
            // typed. The range test comes first because casting a negative or too large double
            // would be undefined.
            if (!number(value, v, 0, 1e15) || v != static_cast<double>(static_cast<std::uint64_t>(v)))
                return fail("--seed wants a whole number");
            options.seed = static_cast<std::uint64_t>(v);
        } else if (arg == "--text-length") {
            // The limit of 200 leaves 55 characters for what the relayed form adds before the
            // fleet's 255-character cut.
            if (!whole(12, 200, options.layout.textLength))
                return fail("--text-length wants a whole number from 12 to 200");
        } else if (arg == "--universe") {
            options.universe = value;
        } else if (arg == "--phonebot") {
            options.phonebot = value;
        } else if (arg == "--universe-arg") {
            options.universeArgs.emplace_back(value);
        } else if (arg == "--fleet-arg") {
            // Each use adds one word, so an option with a separate value needs two: --fleet-arg
            // --events --fleet-arg immediate.
            options.fleetArgs.emplace_back(value);
        } else if (arg == "--settle") {
            if (!number(value, options.settle, 0, 3600))
                return fail("--settle wants seconds from 0");
        } else if (arg == "--baseline") {
            // Sets both old programs at once. As later options overwrite earlier ones,
            // --old-universe after --baseline replaces only the server, while before it the path
            // is lost.
            side.oldUniverse = programIn(value, "tevo-universe", "universe");
            side.oldPhonebot = programIn(value, "tevo-phonebot", "app");
            if (side.oldUniverse.empty() || side.oldPhonebot.empty())
                return fail(std::string("--baseline: no tevo-universe and tevo-phonebot in ") + value +
                            " (its bin/, src/universe/ and src/app/)");
            side.wanted = true;
        } else if (arg == "--old-universe") {
            side.oldUniverse = value;
            side.wanted = true;
        } else if (arg == "--old-phonebot") {
            side.oldPhonebot = value;
            side.wanted = true;
        } else if (arg == "--old-universe-arg" || arg == "--new-universe-arg") {
            (arg[2] == 'o' ? side.oldUniverseArgs : side.newUniverseArgs).emplace_back(value);
            side.wanted = true;
        } else if (arg == "--old-fleet-arg" || arg == "--new-fleet-arg") {
            (arg[2] == 'o' ? side.oldFleetArgs : side.newFleetArgs).emplace_back(value);
            side.wanted = true;
        } else if (arg == "--rounds") {
            if (!whole(1, 1000, side.rounds))
                return fail("--rounds wants a whole number from 1");
            side.wanted = true;
        } else if (arg == "--old-label" || arg == "--new-label") {
            (arg[2] == 'o' ? side.oldLabel : side.newLabel) = value;
        } else if (arg == "--threads") {
            if (!whole(1, 64, options.threads))
                return fail("--threads wants a whole number from 1 to 64");
        } else if (arg == "--quiet") {
            if (!number(value, options.quiet, 1, 3600))
                return fail("--quiet wants seconds from 1");
        } else if (arg == "--pings") {
            if (!whole(0, 10000000, options.pings))
                return fail("--pings wants a whole number");
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Tested after the loop, since the product needs both numbers in whatever order they came. The
    // defaults make 10 x 5 = 50, just allowed, so --worlds 20 alone gives 100 and is refused until
    // --bots-per-world drops to 2.
    if (options.layout.slots() > 50)
        return fail("worlds x bots per world must be at most 50");
    // --threads accepts nothing below 1, so 0 means it was not given. 2000 people get 8 threads,
    // 600 get 2, and 100 divide down to 0 and are raised to 1.
    if (options.threads == 0)
        options.threads = std::clamp(options.layout.people / 250, 1, 8);
    return options;
}
