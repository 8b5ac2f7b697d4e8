/*
 * Binds a reply to the hearing slot's control and the asker's session.
 */
#include "slotreply.h"

#include "fleet/fleet.h"

SlotReply SlotReply::through(Fleet &fleet, SlotNumber slot, SessionId asker)
{
    return {slot, fleet.state(), fleet.SDK(slot), asker};
}

void SlotReply::whisper(const QString &text) const
{
    m_control.Whisper(m_asker.value(), text);
}
