#include "relayfanout.h"

#include "avatars/namelookups.h"
#include "fleet/fleet.h"

QString RelayFanout::relayedText(const QString &speaker, const QString &message, bool emote)
{
    if (emote)
        return speaker + message.mid(3);
    QString text = speaker;
    return text.append(RelaySeparator).append(message);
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
    // Every heard line passes here: the text is built in a buffer that
    // keeps its room from line to line.
    m_relayed.resize(0);
    m_relayed += speaker;
    if (emote) {
        m_relayed += QStringView(message).sliced(std::min<qsizetype>(3, message.size()));
    } else {
        m_relayed += RelaySeparator;
        m_relayed += message;
    }
    for (int i = 1; i <= FleetLimits::SlotCount; ++i)
        if (!seesSpeaker(i, slot, session))
            m_fleet.SDK(i).Say(m_relayed);
    m_echoes.remember(m_relayed, session);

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
