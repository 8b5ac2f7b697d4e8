// What one request to the status page costs on the fleet's thread: the
// snapshot and each of the three answers for 50 online slots, each bot
// seeing every roster row (the page lists the first hundred names of each).

#include "fleetfixture.h"
#include "status/fleetsnapshot.h"
#include "status/metricstext.h"
#include "status/slotsjson.h"
#include "status/statuspage.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Builds one fleet per roster size on first use and keeps it until exit. The library calls a
// benchmark function several times while it settles the iteration count, so later calls, and the
// other benchmarks with the same size, skip the logins and inserts.
FleetFixture &fullFleet(int people)
{
    static std::map<int, std::unique_ptr<FleetFixture>> fleets;
    auto &fixture = fleets[people];
    if (!fixture) {
        fixture = std::make_unique<FleetFixture>();
        fixture->fleet->Form_Load();
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            fixture->loginSlot(slot);
            // Sessions stay distinct across slots because a roster has fewer than 100000 rows:
            // slot 2, person 7 gets 200007.
            for (int person = 0; person < people; ++person)
                fixture->state().slot(slot).Roster.insert(
                    QStringLiteral("Person %1-%2").arg(slot).arg(person), 0, slot * 100000 + person);
        }
    }
    return *fixture;
}

void BM_Snapshot(benchmark::State &state)
{
    FleetFixture &fleet = fullFleet(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(takeFleetSnapshot(*fleet.fleet));
}

// The renderer is a template argument, so one body serves all three answers. The timing includes
// taking a fresh snapshot; compare with BM_Snapshot at the same size to see the rendering alone.
template <QByteArray (*Render)(const FleetSnapshot &)>
void BM_Answer(benchmark::State &state)
{
    FleetFixture &fleet = fullFleet(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray body = Render(takeFleetSnapshot(*fleet.fleet));
        bytes += body.size();
        benchmark::DoNotOptimize(body.data());
    }
    // Mean body size, not a rate: three answers of 2000 bytes give 6000 / 3 = 2000.
    state.counters["bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

} // namespace

// Sizes are people per slot: empty, exactly the page's name limit, and a full roster.
BENCHMARK(BM_Snapshot)->Arg(0)->Arg(100)->Arg(FleetLimits::RosterRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer<renderStatusPage>)
    ->Name("BM_Page")
    ->Arg(0)
    ->Arg(100)
    ->Arg(FleetLimits::RosterRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer<renderSlotsJson>)
    ->Name("BM_SlotsJson")
    ->Arg(0)
    ->Arg(100)
    ->Arg(FleetLimits::RosterRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer<renderMetrics>)
    ->Name("BM_Metrics")
    ->Arg(0)
    ->Arg(100)
    ->Arg(FleetLimits::RosterRows)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
