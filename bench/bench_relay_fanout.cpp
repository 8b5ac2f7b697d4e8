// The say lines the fan-out's bots send for one text, each built alone and
// all built around one encoding; the relay's cost per heard line with
// every roster full, against the plain linear scan over a 50 x 9999 x 3
// text table; the roster handlers' cost;
// and the memory of the fleet state, empty and per recorded avatar.

#include "avatars/following.h"
#include "avatars/rosterevents.h"
#include "fleet/fleet.h"
#include "fleet/operatornotifier.h"
#include "relay/chatintake.h"
#include "relay/commanddispatcher.h"
#include "relay/relayfanout.h"
#include "world/protocolmessages.h"
#include "world/requesttext.h"
#include "world/worldattributes.h"

#include <QJsonObject>

#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

namespace {

constexpr int Slots = FleetLimits::SlotCount;
constexpr int Rows = FleetLimits::RosterRows;

// A world control that does nothing, so only the program's own work is
// measured; the event attributes it gives can be set.
class NullWorldControl final : public WorldControl
{
public:
    qint32 InitInstance(qint32) override { return 0; }
    qint32 ShutdownInstance() override { return 0; }
    qint32 CreateSession(const QString &, qint32) override { return 0; }
    qint32 SetIntAttribute(qint32, qint32) override { return 0; }
    qint32 DestroySession() override { return 0; }
    qint32 ProcessEvents(qint32) override { return 0; }
    qint32 GetIntAttribute(qint32 attribute) override { return ints.value(attribute); }
    QString GetStringAttribute(qint32 attribute) override { return strings.value(attribute); }
    qint32 SetStringAttribute(qint32, const QString &) override { return 0; }
    qint32 EnterWorld(const QString &) override { return 0; }
    qint32 Say(const QString &text) override
    {
        benchmark::DoNotOptimize(text.constData());
        return 0;
    }
    qint32 Whisper(qint32, const QString &) override { return 0; }
    qint32 UpdateState() override { return 0; }
    qint32 UniverseLogin() override { return 0; }
    qint32 EnableEvent(qint32) override { return 0; }

    QHash<qint32, qint32> ints;
    QHash<qint32, QString> strings;
};

class SilentNotifier final : public OperatorNotifier
{
public:
    void showMessage(const QString &) override {}
};

struct BenchFleet
{
    BenchFleet()
    {
        FleetConfig config;
        config.dataDirectory = dir.path();
        fleet = std::make_unique<Fleet>(
            [this](int slot) {
                auto control = std::make_unique<NullWorldControl>();
                controls[slot - 1] = control.get();
                return std::unique_ptr<WorldControl>(std::move(control));
            },
            notifier, config);
        for (int slot = 1; slot <= Slots; ++slot) {
            fleet->state().setBracketedBotName(slot, QStringLiteral("[Relay%1]").arg(slot));
            fleet->state().Details.setCell(slot, DetailColumn::Universe, QStringLiteral("universe.test"));
            fleet->state().Details.setCell(slot, DetailColumn::Port, QStringLiteral("6670"));
        }
    }

    // Every slot full; slot s row r holds session s * 100000 + r.
    void fillRosters()
    {
        for (int slot = 1; slot <= Slots; ++slot)
            for (int row = 1; row <= Rows; ++row)
                fleet->state().slot(slot).Roster.insert(avatarName(slot, row), 100000 + row,
                                                        slot * 100000 + row);
    }

    static QString avatarName(int slot, int row) { return QStringLiteral("Avatar %1-%2").arg(slot).arg(row); }

    QTemporaryDir dir;
    SilentNotifier notifier;
    std::array<NullWorldControl *, Slots> controls{};
    std::unique_ptr<Fleet> fleet;
};

BenchFleet &fullFleet()
{
    static BenchFleet *fleet = [] {
        auto *f = new BenchFleet;
        f->fillRosters();
        return f;
    }();
    return *fleet;
}

// The heard line: spoken by the avatar in row 5000 of slot 3, so one slot
// skips and 49 say it.
constexpr SessionId SpeakerSession(3 * 100000 + 5000);

void BM_FanOutHashed(benchmark::State &state)
{
    BenchFleet &f = fullFleet();
    RelayFanout fanout(*f.fleet, *f.fleet, f.fleet->stats(), f.fleet->notifier());
    const QString speaker = BenchFleet::avatarName(3, 5000);
    const QString message = QStringLiteral("hello everyone, how are you?");
    for (auto _ : state)
        fanout.WriteChatLog(speaker, message, SlotNumber(3), false, SpeakerSession);
}
BENCHMARK(BM_FanOutHashed)->Unit(benchmark::kMicrosecond);

// The whole intake of the same line: trigger, command and peer tests, the
// own-bot filter, then the fan-out.
void BM_HandleChat(benchmark::State &state)
{
    BenchFleet &f = fullFleet();
    Following following(*f.fleet, *f.fleet, *f.fleet);
    CommandDispatcher dispatcher(*f.fleet, *f.fleet, *f.fleet, f.fleet->stats(), following);
    RelayFanout fanout(*f.fleet, *f.fleet, f.fleet->stats(), f.fleet->notifier());
    ChatIntake intake(*f.fleet, *f.fleet, f.fleet->stats(), fanout, dispatcher);
    const QString speaker = BenchFleet::avatarName(3, 5000);
    const QString message = QStringLiteral("hello everyone, how are you?");
    for (auto _ : state)
        intake.HandleChat(SpeakerSession, message, speaker, SlotNumber(3));
}
BENCHMARK(BM_HandleChat)->Unit(benchmark::kMicrosecond);

// The request lines 49 bots send for one relayed text: range(0) 0 builds
// each through the general writer (QJsonObject, QJsonDocument), 1 encodes
// the text once and puts each bot's id around it, as the sessions do.
void BM_SayLinesOfOneText(benchmark::State &state)
{
    const bool once = state.range(0) == 1;
    QString relayed = QStringLiteral("Avatar 3-5000:      hello everyone, how are you? ");
    qint32 id = 0;
    for (auto _ : state) {
        relayed[relayed.size() - 1] = QChar(u'a' + id % 26); // a new heard line each time
        for (int bot = 1; bot < Slots; ++bot) {
            const QByteArray line =
                once ? RequestText::line("say", ++id, {}, RequestText::cachedJsonString(relayed))
                     : requestLine(QStringLiteral("say"), ++id, {{QStringLiteral("text"), relayed}});
            benchmark::DoNotOptimize(line.constData());
        }
    }
}
BENCHMARK(BM_SayLinesOfOneText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The design as first drawn: a fixed table of texts, scanned row by row for
// the session's decimal text in every slot.
struct LinearTable
{
    LinearTable() : cells(size_t(Slots) * Rows * 3)
    {
        for (int slot = 1; slot <= Slots; ++slot)
            for (int row = 1; row <= Rows; ++row) {
                QString *cell = at(slot, row);
                cell[0] = BenchFleet::avatarName(slot, row);
                cell[1] = QString::number(100000 + row);
                cell[2] = QString::number(slot * 100000 + row);
            }
    }
    QString *at(int slot, int row) { return &cells[(size_t(slot - 1) * Rows + (row - 1)) * 3]; }
    std::vector<QString> cells;
};

void BM_FanOutLinearBaseline(benchmark::State &state)
{
    static LinearTable table;
    BenchFleet &f = fullFleet();
    const QString relayed = QStringLiteral("Avatar 3-5000:      hello everyone, how are you?");
    for (auto _ : state) {
        const QString session = QString::number(SpeakerSession.value());
        for (int slot = 1; slot <= Slots; ++slot) {
            bool seen = false;
            for (int row = 1; row <= Rows && !seen; ++row)
                seen = table.at(slot, row)[2] == session;
            if (!seen)
                f.fleet->SDK(SlotNumber(slot)).Say(relayed);
        }
    }
}
BENCHMARK(BM_FanOutLinearBaseline)->Unit(benchmark::kMicrosecond);

// One arrival and one departure in a slot holding range(0) others, with the
// freed rows scattered so the lowest-free-row search has work to do.
void BM_ArriveAndLeave(benchmark::State &state)
{
    BenchFleet f;
    Following following(*f.fleet, *f.fleet, *f.fleet);
    RosterEvents events(*f.fleet, *f.fleet, following);
    const int others = int(state.range(0));
    AvatarRoster &roster = f.fleet->state().slot(1).Roster;
    for (int row = 1; row <= others + others / 2; ++row)
        roster.insert(BenchFleet::avatarName(1, row), 0, row);
    for (int row = 2; row <= others + others / 2; row += 3)
        roster.remove(BenchFleet::avatarName(1, row));
    NullWorldControl &sdk = *f.controls[0];
    const QString name = QStringLiteral("[Visitor]");
    sdk.strings[WorldAttribute::AvatarName] = name;
    sdk.ints[WorldAttribute::AvatarSession] = 777777;
    sdk.ints[WorldAttribute::AvatarPrivilege] = 42;
    f.fleet->state().WelcomeMessage = QStringLiteral("Welcome");
    for (auto _ : state) {
        events.AvatarArrived(SlotNumber(1));
        events.AvatarLeft(SlotNumber(1));
    }
    state.counters["roster"] = roster.count();
}
BENCHMARK(BM_ArriveAndLeave)->Arg(10)->Arg(1000)->Arg(6000)->Unit(benchmark::kNanosecond);

size_t heapInUse()
{
    // Large blocks come from mmap and are counted apart.
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Runs once: heap taken by the fleet (state, panel, 50 controls) with empty
// rosters, and the heap per recorded avatar with every roster full.
void BM_Memory(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t beforeState = heapInUse();
        auto alone = std::make_unique<FleetState>();
        state.counters["stateEmptyBytes"] = double(heapInUse() - beforeState);
        alone.reset();

        const size_t start = heapInUse();
        auto f = std::make_unique<BenchFleet>();
        const size_t empty = heapInUse();
        f->fillRosters();
        const size_t full = heapInUse();
        state.counters["fleetEmptyBytes"] = double(empty - start);
        state.counters["bytesPerAvatar"] = double(full - empty) / (double(Slots) * Rows);
        const size_t beforeTable = heapInUse();
        {
            std::vector<QString> emptyTable(size_t(Slots) * Rows * 3);
            state.counters["linearTableEmptyBytes"] = double(heapInUse() - beforeTable);
        }
    }
}
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
