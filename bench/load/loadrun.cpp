// One run of the load bench: the universe server and a headless fleet
// under a crowd.
//
// Starts tevo-universe and tevo-phonebot --headless as processes on
// 127.0.0.1 (free port, generated configuration and Settings.ini), joins N
// people over the world protocol, logs the fleet in with the people
// present, and offers chat lines at Poisson arrivals from people drawn at
// random. Every delivery is checked, and the figures printed per phase:
// relay and same-world latency, CPU per 1,000 offered lines and peak RSS of
// the fleet and the server (from /proc), the driver's own CPU, the fleet's
// start-up time, and the server's cost of a ping without and with the crowd.
//
// The exact count each (line, hearer) pair must see, from the relay rules
// (src/relay/chatintake.cpp, relayfanout.cpp): a person's line in world w
// reaches every other avatar of w from the server, so each other person of
// w hears it once, by the speaker's name, and the speaker hears nothing
// back. Each of the B bots of w hears it too; it is not a "#" command, a
// trigger phrase, an emote, a peer bot's line or one of the fleet's own
// bots, so HandleChat passes it to WriteChatLog, which has every slot that
// does not see the speaker say "Name:      text". The B bots of w see the
// speaker (it became visible before it spoke); every bot of every other
// world does not. So each hearing bot makes each bot elsewhere say the line
// once: a person in another world hears each of the B bots of their own
// world say it B times, B * B copies in all. Those repeats, heard by the
// bots around them, come from the fleet's own bots and go no further. Lines
// stay short, so the fleet's second pass for a cut tail never happens.
// Nothing else may arrive: any other chat, and any count off by one, is a
// fault, and the exit code says so.

#include "loadrun.h"

#include "childprocess.h"
#include "deliverytally.h"
#include "linebook.h"
#include "loadreport.h"
#include "peopledriver.h"
#include "pingprobe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The share of a core the busiest receiving thread used over `wall`
// seconds, from two readings of every thread's CPU.
double busiestThreadShare(const std::vector<double> &before, const std::vector<double> &after, double wall)
{
    double busiest = 0;
    for (std::size_t t = 0; t < after.size() && t < before.size(); ++t)
        busiest = std::max(busiest, (after[t] - before[t]) / wall);
    return busiest;
}

double driverCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file.flush());
}

void printTail(const ChildProcess &child, std::size_t count)
{
    const std::vector<std::string> lines = child.lines();
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        std::fprintf(stderr, "  %s: %s\n", child.name().c_str(), lines[i].c_str());
}

// Starts the fleet and waits until every slot of the layout reported
// ONLINE; nothing (after saying why) when it ended or a minute passed first.
// `firstOnline`: seconds from `start` until the first slot did. The fleet
// logs its slots in one after another, so that figure is the process's own
// start (its exec, the libraries, the settings) plus one login, and the
// rest of the total is the other logins.
std::unique_ptr<ChildProcess> startFleetOnline(const LoadOptions &options,
                                               const std::filesystem::path &dataDir, Clock::time_point start,
                                               double &firstOnline)
{
    std::vector<std::string> argv{options.phonebot, "--headless", "--data-dir",
                                  dataDir.string(), "--login",    "all"};
    argv.insert(argv.end(), options.fleetArgs.begin(), options.fleetArgs.end());
    auto fleet = std::make_unique<ChildProcess>("fleet", argv);
    std::set<int> online;
    const auto allOnline = [&](const std::string &line) {
        int slot = 0;
        char status[16] = {};
        if (std::sscanf(line.c_str(), "status: slot %d %15s", &slot, status) == 2 &&
            std::string(status) == "ONLINE" && online.insert(slot).second && online.size() == 1)
            firstOnline = secondsSince(start);
        return static_cast<int>(online.size()) >= options.layout.slots();
    };
    if (fleet->start() && fleet->waitForLine(allOnline, std::chrono::seconds(60)))
        return fleet;
    std::fprintf(stderr, "tevo-loadbench: the fleet did not bring every bot online %s\n",
                 fleet->error().c_str());
    printTail(*fleet, 20);
    return nullptr;
}

// The one-, five- and fifteen-minute load of the machine: figures taken
// beside other busy programs are noisier, so the output says so.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// What the fleet wrote to standard error since `from`, its status lines
// left out (an overflowing queue, a lost bot); gives the new end.
std::size_t printFleetMessages(const ChildProcess &fleet, std::size_t from)
{
    const std::vector<std::string> lines = fleet.lines();
    int shown = 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind("status: ", 0) == 0)
            continue;
        if (++shown <= 5)
            std::printf("  fleet said: %s\n", lines[i].c_str());
    }
    if (shown > 5)
        std::printf("  fleet said %d more lines\n", shown - 5);
    return lines.size();
}

// The measured figures "some seconds after" are just that: a wait on the
// clock is the measurement, not a guess at when something is done.
void settle(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct Drained
{
    bool complete = false;
    double afterLastLine = 0; // seconds from the last say to the last expected delivery
};

// Waits until the deliveries reach the expected total and none is missing
// (extra copies can make up the total first), or none came for the quiet
// time.
Drained drain(const PeopleDriver &driver, int phase, std::uint64_t expected, double quiet,
              const std::function<bool()> &anyMissing)
{
    const auto start = Clock::now();
    auto lastChange = start;
    std::uint64_t seen = driver.delivered(phase);
    auto lastCheck = start - std::chrono::seconds(1);
    for (;;) {
        if (seen >= expected && Clock::now() - lastCheck > std::chrono::milliseconds(50)) {
            lastCheck = Clock::now();
            if (!anyMissing())
                return {true, secondsSince(start)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::uint64_t now = driver.delivered(phase);
        if (now != seen) {
            seen = now;
            lastChange = Clock::now();
        } else if (std::chrono::duration<double>(Clock::now() - lastChange).count() > quiet) {
            return {false, secondsSince(start)};
        }
    }
}

struct Usage
{
    ProcessSample fleet, server;
    double driver = 0;
    std::vector<double> threads;
};

Usage sampleUsage(const ChildProcess &fleet, const ChildProcess &server, const PeopleDriver &driver)
{
    return {fleet.sample(), server.sample(), driverCpuSeconds(), driver.threadCpuSeconds()};
}

} // namespace

int runLoad(const LoadOptions &options, const std::filesystem::path &dir, RunFigures &figures)
{
    const LoadLayout &layout = options.layout;
    std::printf("layout: %d worlds x %d bots, %d people, seed %llu, %d receiving threads\n", layout.worlds,
                layout.botsPerWorld, layout.people, static_cast<unsigned long long>(options.seed),
                options.threads);
    std::printf("binaries: %s, %s\n", options.universe.c_str(), options.phonebot.c_str());
    std::printf("machine: %u cores, load average %s\n", std::thread::hardware_concurrency(),
                loadAverage().c_str());

    // Phase 0 warms up: one line per world proves every bot has its roster.
    std::vector<std::vector<PlannedLine>> phases(1);
    for (int w = 0; w < std::min(layout.worlds, layout.people); ++w)
        phases[0].push_back({w, 0});
    for (std::size_t r = 0; r < options.rates.size(); ++r)
        phases.push_back(planPoisson(layout, options.rates[r], options.seconds,
                                     options.seed * 1000003u + static_cast<std::uint64_t>(r)));
    LineBook book(layout, phases);
    DeliveryTally tally(layout, book.size());

    const std::filesystem::path configPath = dir / "universe.json";
    if (!writeFile(configPath, layout.universeConfig())) {
        std::fprintf(stderr, "tevo-loadbench: cannot write %s\n", configPath.c_str());
        return 2;
    }
    std::vector<std::string> serverArgv{options.universe, "--config", configPath.string(), "--listen",
                                        "127.0.0.1:0"};
    serverArgv.insert(serverArgv.end(), options.universeArgs.begin(), options.universeArgs.end());
    ChildProcess server("universe", serverArgv);
    const std::string listening = "tevo-universe: listening on ";
    const auto line =
        server.start() ? server.waitForLine([&](const std::string &l) { return l.rfind(listening, 0) == 0; },
                                            std::chrono::seconds(20))
                       : std::nullopt;
    if (!line) {
        std::fprintf(stderr, "tevo-loadbench: the universe did not start %s\n", server.error().c_str());
        printTail(server, 10);
        return 2;
    }
    const int port = std::atoi(line->substr(line->rfind(':') + 1).c_str());
    const std::filesystem::path dataDir = dir / "fleet";
    std::filesystem::create_directories(dataDir);
    writeFile(dataDir / "Settings.ini", layout.settingsFile(port));

    const auto serverCpu = [&] { return server.liveThreadsCpuSeconds(); };
    const auto ping = [&](const char *when) {
        if (options.pings <= 0)
            return -1.0;
        const PingCost cost = measurePing(port, options.pings, std::chrono::seconds(3), serverCpu);
        std::printf("ping, %s: server CPU %.1f us per ping, round trip %.1f us (%d pings)\n", when,
                    cost.serverMicrosPerPing, cost.roundTripMicros, cost.pings);
        return cost.pings > 0 ? cost.serverMicrosPerPing : -1.0;
    };
    ping("no other clients");

    // Whose work a start-up waits for: the fleet's CPU counts from its
    // exec, the server's over the start-up.
    const auto seconds = [](double value) { return std::to_string(value).substr(0, 5) + " s"; };
    const auto startCpu = [&](const ChildProcess &fleet, double serverBefore) {
        return "fleet CPU " + seconds(fleet.liveThreadsCpuSeconds()) + ", server CPU " +
               seconds(serverCpu() - serverBefore);
    };
    if (options.emptyStart) {
        const auto start = Clock::now();
        const double serverBefore = serverCpu();
        double first = -1;
        const auto fleet = startFleetOnline(options, dataDir, start, first);
        if (!fleet)
            return 2;
        const double online = secondsSince(start);
        figures.startEmpty = online;
        std::printf("fleet start-up, empty worlds: %d bots online in %.3f s, the first in %.3f s (%s)\n",
                    layout.slots(), online, first, startCpu(*fleet, serverBefore).c_str());
        fleet->terminate(std::chrono::seconds(20));
    }

    PeopleDriver driver(layout, book, tally, options.threads);
    std::string error;
    const auto joinStart = Clock::now();
    if (!driver.connectAll(port, std::chrono::seconds(600), error)) {
        std::fprintf(stderr, "tevo-loadbench: %s\n", error.c_str());
        printTail(server, 10);
        return 2;
    }
    std::printf("people: %d joined in %.2f s\n", layout.people, secondsSince(joinStart));
    figures.pingIdleMicros = ping("the people connected and idle");

    const auto fleetStart = Clock::now();
    const double serverBefore = serverCpu();
    const double driverBefore = driverCpuSeconds();
    const std::vector<double> receiversBefore = driver.threadCpuSeconds();
    double first = -1;
    const auto fleet = startFleetOnline(options, dataDir, fleetStart, first);
    if (!fleet)
        return 2;
    const double online = secondsSince(fleetStart);
    figures.startPeople = online;
    const std::string onlineCpu = startCpu(*fleet, serverBefore);
    while (driver.peopleSeeingAllBots() < layout.people && secondsSince(fleetStart) < 120)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double seen = secondsSince(fleetStart);
    // The driver reads every avatar_add the bots' arrivals send the people:
    // a receiving thread near a whole core would make "seen by every person"
    // its own figure rather than the server's.
    const double busiest = busiestThreadShare(receiversBefore, driver.threadCpuSeconds(), seen);
    std::printf("fleet start-up, people present: %d bots online in %.3f s, the first in %.3f s (%s), seen by "
                "every person in %.3f s (driver CPU %s, busiest receiving thread %.0f %% of a core)\n",
                layout.slots(), online, first, onlineCpu.c_str(), seen,
                seconds(driverCpuSeconds() - driverBefore).c_str(), busiest * 100);

    // Memory at rest with everyone present: what a burst's memory should
    // fall back to. The settle time lets start-up's garbage go first, as it
    // would in a real fleet between logins and the first busy minute.
    settle(options.settle);
    const ProcessSample fleetIdle = fleet->sample(), serverIdle = server.sample();
    figures.fleetIdleRss = fleetIdle.rssMb;
    figures.serverIdleRss = serverIdle.rssMb;
    std::printf(
        "idle with the people present, %.0f s after the start-up: fleet RSS %.1f MB, server RSS %.1f MB\n",
        options.settle, fleetIdle.rssMb, serverIdle.rssMb);

    std::vector<PhaseRow> rows;
    std::size_t fleetSaid = fleet->lines().size();
    bool allClean = true;
    for (int phase = 0; phase < static_cast<int>(phases.size()); ++phase) {
        const std::uint32_t first = book.firstOf(phase), last = book.endOf(phase);
        const Usage before = sampleUsage(*fleet, server, driver);
        const auto start = Clock::now();
        double lag = 0;
        std::uint64_t expected = 0;
        for (std::uint32_t id = first; id < last; ++id) {
            const auto due = start + std::chrono::nanoseconds(book.plannedNs[id]);
            std::this_thread::sleep_until(due);
            lag = std::max(lag, std::chrono::duration<double>(Clock::now() - due).count());
            driver.say(id);
            expected += layout.deliveriesPerLine(book.speaker[id]);
        }
        const double sending = secondsSince(start);
        const Drained drained = drain(driver, phase, expected, options.quiet, [&] {
            return tally.verify(first, last, book.speaker).missingCopies > 0;
        });
        const Usage after = sampleUsage(*fleet, server, driver);
        const DeliveryTally::Verdict verdict = tally.verify(first, last, book.speaker);
        const PeopleDriver::Faults faults = driver.faults();
        const bool exact = drained.complete && clean(verdict, faults);
        const std::size_t lines = last - first;
        if (phase == 0) {
            // Not judged: a bot that has not yet read its roster (its first
            // pump after the login) repeats a line into its own world.
            std::printf("warm-up: %zu lines, %s, drained in %.2f s\n", lines,
                        exact ? "every delivery exact"
                              : "not exact while the fleet settles (not judged: a bot that has not read its "
                                "roster yet repeats a line into its own world)",
                        drained.afterLastLine);
            if (!exact)
                printVerdict(verdict, faults);
            continue;
        }
        allClean = allClean && exact;
        PhaseRow row;
        row.rate = options.rates[static_cast<std::size_t>(phase - 1)];
        row.lines = lines;
        driver.latencies(phase, row.relay, row.direct);
        const double perLine = lines ? 1000.0 / static_cast<double>(lines) : 0;
        row.fleetMsPerLine = (after.fleet.cpuSeconds - before.fleet.cpuSeconds) * perLine;
        row.serverMsPerLine = (after.server.cpuSeconds - before.server.cpuSeconds) * perLine;
        row.driverMsPerLine = (after.driver - before.driver) * perLine;
        row.fleetPeak = after.fleet.peakRssMb;
        row.serverPeak = after.server.peakRssMb;
        row.fleetAfter = after.fleet.rssMb;
        row.drainSeconds = drained.afterLastLine;
        row.exact = exact;
        const double wall = secondsSince(start);
        const double busiest = busiestThreadShare(before.threads, after.threads, wall);

        std::printf(
            "\nphase %d: %.1f lines/s for %.1f s: %zu lines offered in %.2f s (latest say %.1f ms late, "
            "%llu says stalled)\n",
            phase, row.rate, options.seconds, lines, sending, lag * 1000,
            static_cast<unsigned long long>(faults.sendStalls));
        std::printf("  deliveries: %s; the last one %.2f s after the last line\n",
                    exact ? "every one exact" : (drained.complete ? "FAULTS" : "INCOMPLETE"),
                    drained.afterLastLine);
        if (!exact)
            printVerdict(verdict, faults);
        fleetSaid = printFleetMessages(*fleet, fleetSaid);
        printLatency("relay latency", row.relay);
        printLatency("same-world latency", row.direct);
        std::printf(
            "  fleet:  CPU %.2f s per 1,000 offered lines; peak RSS %.1f MB, RSS after the drain %.1f MB\n",
            row.fleetMsPerLine, row.fleetPeak, row.fleetAfter);
        std::printf(
            "  server: CPU %.2f s per 1,000 offered lines; peak RSS %.1f MB, RSS after the drain %.1f MB\n",
            row.serverMsPerLine, row.serverPeak, after.server.rssMb);
        std::printf("  driver: CPU %.2f s per 1,000 offered lines (%.0f %% of one core); busiest receiving "
                    "thread %.0f %% of a core\n",
                    row.driverMsPerLine, (after.driver - before.driver) / wall * 100, busiest * 100);
        // The fleet and the server each run on one thread: one core's worth
        // of CPU at this cost per line is where each would stop keeping up.
        if (row.fleetMsPerLine > 0 && row.serverMsPerLine > 0)
            std::printf("  one core at these costs: the server %.0f lines/s, the fleet %.0f lines/s\n",
                        1000 / row.serverMsPerLine, 1000 / row.fleetMsPerLine);
        rows.push_back(row);
    }

    printSummary(rows);
    figures.phases = rows;

    // What the load left behind: the peak it took, and what the server
    // still holds once it has had the settle time to give memory back.
    figures.serverPeakRss = server.sample().peakRssMb;
    settle(options.settle);
    const ProcessSample fleetSettled = fleet->sample(), serverSettled = server.sample();
    figures.serverSettledRss = serverSettled.rssMb;
    figures.fleetSettledRss = fleetSettled.rssMb;
    std::printf("%.0f s after the load: server RSS %.1f MB (peak %.1f MB), fleet RSS %.1f MB\n",
                options.settle, serverSettled.rssMb, figures.serverPeakRss, fleetSettled.rssMb);

    // A last look over every line: strays that came after their phase's
    // check count too.
    const DeliveryTally::Verdict total =
        tally.verify(book.firstOf(1), static_cast<std::uint32_t>(book.size()), book.speaker);
    const PeopleDriver::Faults faults = driver.faults();
    allClean = allClean && clean(total, faults);
    const int fleetExit = fleet->terminate(std::chrono::seconds(30));
    const int serverExit = server.terminate(std::chrono::seconds(10));
    std::printf("exit codes: fleet %d, universe %d; load average %s\n", fleetExit, serverExit,
                loadAverage().c_str());
    if (!allClean) {
        printVerdict(total, faults);
        printTail(*fleet, 10);
    }
    std::printf("result: %s\n", allClean ? "every delivery exact" : "DELIVERY FAULTS");
    std::fflush(stdout);
    figures.exact = allClean && fleetExit == 0;
    return figures.exact ? 0 : 1;
}
