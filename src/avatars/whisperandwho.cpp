#include "whisperandwho.h"

#include "namelookups.h"

#include "fleet/fleet.h"

namespace {
constexpr qsizetype WhisperLimit = 255;
const QString WhisperSeparator = QStringLiteral(":       ");
} // namespace

// Both continuation chains stop as soon as a step would not shorten what is
// left. That happens only when the part every whisper repeats (a sender name
// of 247 characters or more, a requested-for name of 245 or more) already
// fills the 255 characters; the whole text has gone out once by then, and
// repeating it would never end.

void RelayWhisper(Fleet &fleet, qint32 session, int slot, const QString &sender, const QString &target,
                  const QString &message)
{
    const FleetState &state = fleet.state();
    QString remainder = message;
    for (;;) {
        const std::optional<FoundAvatar> found = FindAvatar(state, target);
        if (IsMuted(state, sender)) {
            fleet.SDK(slot).Whisper(
                session,
                QStringLiteral("Sorry, but you have been muted from the network and cannot send whispers."));
            return;
        }
        if (!found) {
            fleet.SDK(slot).Whisper(session, QStringLiteral("Failure. Unable to locate ") + target);
            return;
        }
        const QString text = sender + WhisperSeparator + remainder;
        fleet.SDK(found->slot).Whisper(found->session, text);
        fleet.state().Stats.whisperRelayed(slot);

        const qsizetype tail = text.size() - WhisperLimit;
        if (tail <= 0 || tail >= remainder.size())
            return;
        remainder = remainder.right(tail);
    }
}

void SendWhoList(Fleet &fleet, qint32 session, int slot, bool peerReply, const QString &requestedFor)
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
        fleet.SDK(slot).Whisper(session, report);
        while (report.size() > WhisperLimit) {
            const QString next = prefix + report.right(report.size() - WhisperLimit);
            if (next.size() >= report.size())
                break;
            report = next;
            fleet.SDK(slot).Whisper(session, report);
        }
    }
}
