#include "relayfanout.h"

#include "avatars/namelookups.h"
#include "fleet/fleet.h"

QString RelayFanout::relayedText(const QString &speaker, const QString &message, bool emote)
{
    if (emote)
        return speaker + message.mid(3);
    return speaker + QStringLiteral(":      ") + message;
}

void RelayFanout::WriteChatLog(const QString &speaker, const QString &message, int slot, bool emote,
                               qint32 session)
{
    const FleetState &state = m_fleet.state();
    if (IsOwnBotName(state, speaker) || IsMuted(state, speaker) || state.slot(slot).SlotHidden)
        return;

    // Hidden and offline slots repeat the line too; only seeing the speaker
    // excuses a slot.
    m_fleet.state().Stats.lineRelayed(slot);
    const QString relayed = relayedText(speaker, message, emote);
    for (int i = 1; i <= FleetLimits::SlotCount; ++i)
        if (!seesSpeaker(i, slot, session))
            m_fleet.SDK(i).Say(relayed);
    m_echoes.remember(relayed, session);

    m_log.write(speaker, message, slot, emote);
}

bool RelayFanout::seesSpeaker(int slot, int hearingSlot, qint32 session) const
{
    return m_fleet.state().slot(slot).Roster.containsSession(session) && sameUniverse(slot, hearingSlot);
}

bool RelayFanout::sameUniverse(int slot, int otherSlot) const
{
    // Host texts cannot tell "localhost" from "127.0.0.1"; what the sockets
    // connected to can. A slot not known yet counts as the same universe,
    // so its bot is never made to repeat a line to the speaker herself.
    const QString &identity = m_fleet.state().slot(slot).UniverseIdentity;
    const QString &other = m_fleet.state().slot(otherSlot).UniverseIdentity;
    return slot == otherSlot || identity.isEmpty() || other.isEmpty() || identity == other;
}
