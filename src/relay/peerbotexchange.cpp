/*
 * Records peer bots in per-slot tables and whispers requests to them through the slot that
 * recorded each one, since a session number means something only there.
 */
#include "peerbotexchange.h"

#include "fleet/fleet.h"
#include "fleet/fleetstate.h"

bool IsBotName(const QString &name)
{
    return name.size() > 2 && name.startsWith(u'[') && name.endsWith(u']');
}

void AddPeerBot(FleetState &state, const QString &name, SlotNumber slot, SessionId session)
{
    PeerBots &peers = state.slot(slot).Peers;
    // A known name only gets its session replaced, so a peer that returns under a new session
    // stays reachable and uses no second record.
    if (PeerRecord *record = peers.find(name))
        record->Session = session.value();
    else
        peers.add(name, session.value());
}

bool HasPeerBots(const FleetState &state)
{
    for (const SlotState &slot : state.Slots)
        if (slot.Peers.any())
            return true;
    return false;
}

void ForwardWhoToPeers(Fleet &fleet, const QString &asker)
{
    if (!HasPeerBots(fleet.state()))
        return;
    const QString request = QStringLiteral("#w_") + asker;
    for (int k = 1; k <= FleetLimits::SlotCount; ++k) {
        for (const PeerRecord &record : fleet.state().slot(k).Peers.records())
            if (!record.Name.isEmpty())
                fleet.SDK(k).Whisper(record.Session, request);
    }
}
