#include "whisperandwho.h"

#include "namelookups.h"

#include "fleet/fleet.h"
#include "world/chattext.h"

namespace {
constexpr qsizetype WhisperLimit = MaxChatText;
// A continuation that leaves room for fewer new characters than this beside
// the part every whisper repeats is not sent: the chain ends there.
constexpr qsizetype LeastNewCharacters = 50;
const QString WhisperSeparator = QStringLiteral(":       ");

// Whether a chain whose every whisper repeats this many characters may go
// on past its first whisper. Anyone can send "#w_" with a long name, and a
// prefix that fills nearly all of the 255 characters would send the rest of
// the report a character or two per whisper, thousands of whispers for one
// line; with ordinary names the room is always ample.
bool continues(qsizetype repeated)
{
    return WhisperLimit - repeated >= LeastNewCharacters;
}
} // namespace

void RelayWhisper(Fleet &fleet, SessionId session, SlotNumber slot, const QString &sender,
                  const QString &target, const QString &message)
{
    const FleetState &state = fleet.state();
    QString remainder = message;
    for (;;) {
        const std::optional<FoundAvatar> found = FindAvatar(state, target);
        if (IsMuted(state, sender)) {
            fleet.SDK(slot).Whisper(
                session.value(),
                QStringLiteral("Sorry, but you have been muted from the network and cannot send whispers."));
            return;
        }
        if (!found) {
            fleet.SDK(slot).Whisper(session.value(), QStringLiteral("Failure. Unable to locate ") + target);
            return;
        }
        const QString text = sender + WhisperSeparator + remainder;
        fleet.SDK(found->slot).Whisper(found->session.value(), text);
        fleet.state().Stats.whisperRelayed(slot.value());

        const qsizetype tail = text.size() - WhisperLimit;
        if (tail <= 0 || !continues(sender.size() + WhisperSeparator.size()))
            return;
        remainder = remainder.right(tail);
    }
}

void SendWhoList(Fleet &fleet, SessionId session, SlotNumber slot, bool peerReply,
                 const QString &requestedFor)
{
    const FleetState &state = fleet.state();
    const QString prefix =
        peerReply ? QStringLiteral("#whisper_") + requestedFor + QStringLiteral("_") : QString();
    for (int s = 1; s <= FleetLimits::SlotCount; ++s) {
        if (!state.Details.isOnline(s))
            continue;
        QString list;
        if (!state.slot(s).SlotHidden)
            for (const auto &[row, avatar] : state.slot(s).Roster.rows())
                list += avatar.Name + QStringLiteral(", ");
        if (list.isEmpty())
            continue;

        QString report = prefix + QStringLiteral("At ") + state.Details.cell(s, DetailColumn::BotName) +
                         QStringLiteral("(") + state.Details.cell(s, DetailColumn::LocationDescription) +
                         QStringLiteral("), I see: ") + list;
        fleet.SDK(slot).Whisper(session.value(), report);
        if (!continues(prefix.size()))
            continue;
        while (report.size() > WhisperLimit) {
            report = prefix + report.right(report.size() - WhisperLimit);
            fleet.SDK(slot).Whisper(session.value(), report);
        }
    }
}
