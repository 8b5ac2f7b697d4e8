#include "relayfanout.h"

#include "private/relayedtext.h"

#include "avatars/namelookups.h"
#include "fleet/fleetview.h"
#include "fleet/operatornotifier.h"
#include "fleet/slotcontrols.h"
#include "world/resultcodes.h"
#include "world/worldcontrol.h"

RelayFanout::RelayFanout(const FleetView &view, SlotControls &controls, FleetStats &stats,
                         OperatorNotifier &notifier)
    : m_view(view), m_slots(controls), m_stats(stats), m_notifier(notifier), m_log(view, notifier)
{
    m_shedNoticeTimer.setSingleShot(true);
    QObject::connect(&m_shedNoticeTimer, &QTimer::timeout, &m_shedNoticeTimer, [this] { tellShedding(); });
}

void RelayFanout::WriteChatLog(const QString &speaker, const QString &message, SlotNumber slot, bool emote,
                               SessionId session)
{
    const FleetState &state = m_view.state();
    if (IsOwnBotName(state, speaker) || IsMuted(state, speaker) || state.slot(slot).SlotHidden)
        return;

    // Hidden and offline slots repeat the line too; only seeing the speaker,
    // or maybe standing by her before its roster shows her, excuses a slot.
    m_stats.lineRelayed(slot);
    // Every heard line passes here: the text is built in a buffer that
    // keeps its room from line to line.
    m_relayed.resize(0);
    RelayedText::append(m_relayed, speaker, message, emote);
    const qint64 nowMs = state.Stats.nowMs();
    const bool kept = m_shares.withinShare(speaker, nowMs * 1000000);
    for (int i = 1; i <= FleetLimits::SlotCount; ++i) {
        if (seesSpeaker(SlotNumber(i), slot, session) || mayBeNearSpeaker(SlotNumber(i), slot, session))
            continue;
        WorldControl &sdk = m_slots.SDK(SlotNumber(i));
        if ((kept ? sdk.Say(m_relayed) : sdk.SayIfRoom(m_relayed)) == ResultCode::TooFast)
            countShed(SlotNumber(i), nowMs);
    }
    m_echoes.remember(m_relayed, session);

    m_log.write(speaker, message, slot, emote);
}

bool RelayFanout::seesSpeaker(SlotNumber slot, SlotNumber hearingSlot, SessionId session) const
{
    return m_view.state().slot(slot).Roster.containsSession(session.value()) &&
           sameUniverse(slot, hearingSlot);
}

bool RelayFanout::mayBeNearSpeaker(SlotNumber slot, SlotNumber hearingSlot, SessionId session) const
{
    // A roster follows the arrivals the control has raised, and those come
    // at the slot's turn in the pump; until then it may lack the speaker
    // (the bot has just logged in, or she just arrived). Only her arrival
    // waiting there says so: a bot of her world with other events due may
    // stand out of her range, where its people hear the line from it alone.
    // The worlds are those entered at login, not the World details, which
    // the operator may have edited since; names match exactly, as the
    // universe matches them.
    if (!m_slots.SDK(slot).hasDueArrivalOf(session.value()))
        return false;
    const FleetState &state = m_view.state();
    return sameUniverse(slot, hearingSlot) &&
           state.slot(slot).EnteredWorld == state.slot(hearingSlot).EnteredWorld;
}

bool RelayFanout::sameUniverse(SlotNumber slot, SlotNumber otherSlot) const
{
    return slot == otherSlot || mayBeSameUniverse(m_view.state().slot(slot).UniverseIdentity,
                                                  m_view.state().slot(otherSlot).UniverseIdentity);
}

void RelayFanout::countShed(SlotNumber slot, qint64 nowMs)
{
    m_stats.lineShed(slot);
    if (m_shedNotices.dropped(slot.value()))
        scheduleShedNotices(nowMs);
}

void RelayFanout::scheduleShedNotices(qint64 nowMs)
{
    // The first drop is told once the loop is free, so the notice counts
    // the rest of its burst too; later ones wait for their minute.
    const std::optional<qint64> in = m_shedNotices.nextDueInMs(nowMs);
    if (in && (!m_shedNoticeTimer.isActive() || m_shedNoticeTimer.remainingTime() > *in))
        m_shedNoticeTimer.start(int(std::min<qint64>(*in, ShedNotices::IntervalMs)));
}

void RelayFanout::tellShedding()
{
    const qint64 nowMs = m_stats.nowMs();
    for (const ShedNotices::Notice &notice : m_shedNotices.takeDue(nowMs))
        notifySlot(m_notifier, notice.slot, notice.text);
    scheduleShedNotices(nowMs);
}
