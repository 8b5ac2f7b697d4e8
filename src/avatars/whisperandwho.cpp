#include "whisperandwho.h"

#include "namelookups.h"

#include "fleet/fleetstats.h"
#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "world/chattext.h"
#include "world/worldcontrol.h"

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

void RelayWhisper(const FleetView &view, SlotControls &controls, FleetStats &stats, SessionId session,
                  SlotNumber slot, const QString &sender, const QString &target, const QString &message)
{
    const SlotReply reply = SlotReply::through(view, controls, slot, session);
    for (const QString &text : RelayedWhisperTexts(sender, message)) {
        // Asked again before each whisper: one that loses a connection may
        // change the rosters.
        const std::optional<FoundAvatar> found = FindAvatar(reply.state(), target);
        if (IsMuted(reply.state(), sender)) {
            reply.whisper(
                QStringLiteral("Sorry, but you have been muted from the network and cannot send whispers."));
            return;
        }
        if (!found) {
            reply.whisper(QStringLiteral("Failure. Unable to locate ") + target);
            return;
        }
        controls.SDK(found->slot).Whisper(found->session.value(), text);
        stats.whisperRelayed(slot);
    }
}

QStringList RelayedWhisperTexts(const QString &sender, const QString &message)
{
    QStringList texts;
    QString remainder = message;
    for (;;) {
        const QString text = sender + WhisperSeparator + remainder;
        texts << text;
        const qsizetype tail = text.size() - WhisperLimit;
        if (tail <= 0 || !continues(sender.size() + WhisperSeparator.size()))
            return texts;
        remainder = remainder.right(tail);
    }
}

void SendWhoList(const SlotReply &reply, bool peerReply, const QString &requestedFor)
{
    const FleetState &state = reply.state();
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
        reply.whisper(report);
        if (!continues(prefix.size()))
            continue;
        while (report.size() > WhisperLimit) {
            report = prefix + report.right(report.size() - WhisperLimit);
            reply.whisper(report);
        }
    }
}
