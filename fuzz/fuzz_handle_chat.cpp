// Feeds heard lines, as any avatar may say or whisper them, to a whole
// fleet over scripted world controls: the intake, the command dispatcher,
// the information commands, whispers and who, following, mutes, remote
// login and the relay fan-out. Whatever is said, the program ends each line
// with a bounded answer, never a crash, a hang or a flood.
//
// Each input line is one event: its first byte picks the event and the
// hearing slot, its second the speaker, the rest is the text.
#include "fleet/fleet.h"
#include "recordingnotifier.h"
#include "relay/fleethandlers.h"
#include "scriptedworldcontrol.h"
#include "world/worldattributes.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// One data folder for the whole run: a folder made and removed per input
// cost milliseconds on a disk that discards freed blocks. The fleet reads
// nothing back from it but the mute list it has just saved, so no input
// sees another's files.
std::unique_ptr<QTemporaryDir> g_dataFolder;

// A fresh fleet for each input, so no state carries over. Slot 1 is owned
// by Ann (citizen 1001), who stands near it with Bob and the peer bot
// [Peer]; slot 2 sees Cleo, slot 3 sees Ann again.
struct FuzzFleet
{
    FuzzFleet()
    {
        FleetConfig config;
        config.dataDirectory = g_dataFolder->path();
        config.keyDirectory = g_dataFolder->filePath(QStringLiteral("config"));
        config.DefaultUniverseHost = QStringLiteral("universe.test");
        config.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        fleet = std::make_unique<Fleet>(world.factory(), notifier, config);
        FleetState &state = fleet->state();
        for (int slot = 1; slot <= 3; ++slot) {
            BotDetails &details = state.Details;
            details.setCell(slot, DetailColumn::CitizenNumber, QString::number(1000 + slot));
            details.setCell(slot, DetailColumn::PrivilegePassword, QStringLiteral("pw%1").arg(slot));
            details.setCell(slot, DetailColumn::BotName, QStringLiteral("Bot%1").arg(slot));
            details.setCell(slot, DetailColumn::World, QStringLiteral("World%1").arg(slot));
            details.setCell(slot, DetailColumn::Coordinates, QStringLiteral("1N 2W"));
            details.setCell(slot, DetailColumn::AvatarNumber, QStringLiteral("3"));
            details.setCell(slot, DetailColumn::LocationDescription, QStringLiteral("Place%1").arg(slot));
            details.setCell(slot, DetailColumn::Status, StatusOnline);
            state.setBracketedBotName(slot, QStringLiteral("[Bot%1]").arg(slot));
        }
        state.Details.setCell(1, DetailColumn::CitizenNumber, QStringLiteral("1001"));
        state.slot(1).Roster.insert(QStringLiteral("Ann"), 1001, 11);
        state.slot(1).Roster.insert(QStringLiteral("Bob"), 1002, 12);
        state.slot(1).Roster.insert(QStringLiteral("[Peer]"), 1005, 13);
        state.slot(1).Peers.add(QStringLiteral("[Peer]"), 13);
        state.slot(2).Roster.insert(QStringLiteral("Cleo"), 1003, 21);
        state.slot(3).Roster.insert(QStringLiteral("Ann"), 1001, 31);
        handlers = std::make_unique<FleetHandlers>(fleet->parts());
    }

    FleetState &state() { return fleet->state(); }
    void raise(int slot, WorldEvent event, const QMap<qint32, QVariant> &attributes)
    {
        world.slot(slot).raiseNow(event, attributes);
    }

    ScriptedWorld world;
    RecordingNotifier notifier;
    std::unique_ptr<Fleet> fleet;
    std::unique_ptr<FleetHandlers> handlers;
};

struct Speaker
{
    const char16_t *name;
    qint32 session;
};
constexpr Speaker Speakers[] = {
    {u"Ann", 11},    {u"Bob", 12},        {u"[Peer]", 13}, {u"Cleo", 21},
    {u"[Bot2]", 99}, {u"[Stranger]", 40}, {u"", 0},
};

void hear(FuzzFleet &f, int slot, const Speaker &speaker, const QString &text)
{
    f.raise(slot, WorldEvent::ChatHeard,
            {{WorldAttribute::ChatSession, speaker.session},
             {WorldAttribute::ChatMessage, text},
             {WorldAttribute::AvatarName, QString::fromUtf16(speaker.name)}});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_dataFolder = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFleet f;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QByteArray &line : input.split('\n')) {
        if (line.size() < 2)
            continue;
        const auto event = static_cast<unsigned char>(line.at(0));
        const int slot = 1 + (event >> 4) % 4;
        const Speaker &speaker = Speakers[static_cast<unsigned char>(line.at(1)) % std::size(Speakers)];
        const QString text = QString::fromUtf8(line.mid(2));
        const std::size_t before = f.world.journal.calls.size();

        switch (event % 4) {
        case 0:
        case 1: hear(f, slot, speaker, text); break;
        case 2: f.raise(slot, WorldEvent::NamedTextReceived, {{WorldAttribute::NamedText, text}}); break;
        case 3:
            f.raise(slot, event & 8 ? WorldEvent::AvatarLeft : WorldEvent::AvatarArrived,
                    {{WorldAttribute::AvatarName, text},
                     {WorldAttribute::AvatarSession, speaker.session},
                     {WorldAttribute::AvatarPrivilege, 1001}});
            break;
        }

        // One heard line is answered by at most a relay and its tail through
        // every slot, and by a bounded number of whispers.
        int says = 0;
        int whispers = 0;
        qsizetype whispered = 0;
        const auto &calls = f.world.journal.calls;
        for (std::size_t i = before; i < calls.size(); ++i) {
            if (calls[i].operation == WorldOperation::Say)
                ++says;
            if (calls[i].operation == WorldOperation::Whisper) {
                ++whispers;
                whispered += calls[i].arguments.at(1).toString().size();
            }
        }
        // A who report lists every name a slot sees, each continuation at
        // least 50 characters of it, so the bound grows with the rosters.
        qsizetype names = 0;
        for (const SlotState &slotState : f.state().Slots)
            for (const auto &[row, avatar] : slotState.Roster.rows())
                names += avatar.Name.size() + 2;
        const qsizetype allowed = 32 + 4 * (names / 50 + 1);
        if (says > 2 * FleetLimits::SlotCount || whispers > allowed || whispered > allowed * (names + 600))
            __builtin_trap();
    }
    return 0;
}
