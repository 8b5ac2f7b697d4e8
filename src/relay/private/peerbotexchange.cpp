/*
 * Peer records live in each slot's state: AddPeerBot writes them under the given slot, and
 * ForwardWhoToPeers whispers through that same slot, since a session number means something only
 * in its own universe.
 */
#include "peerbotexchange.h"

#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "world/worldcontrol.h"

bool IsBotName(const QString &name)
{
    // The size test refuses "[]", which both bracket tests would pass; "[a]" is the shortest name
    // accepted.
    return name.size() > 2 && name.startsWith(u'[') && name.endsWith(u']');
}

void AddPeerBot(SlotControls &controls, const QString &name, SlotNumber slot, SessionId session)
{
    PeerBots &peers = controls.slotState(slot).Peers;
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

void ForwardWhoToPeers(const FleetView &view, SlotControls &controls, const QString &asker)
{
    if (!HasPeerBots(view.state()))
        return;
    const QString request = QStringLiteral("#w_") + asker;
    for (int k = 1; k <= FleetLimits::SlotCount; ++k) {
        // A record with an empty name is free and gets no whisper.
        for (const PeerRecord &record : view.state().slot(k).Peers.records())
            if (!record.Name.isEmpty())
                controls.SDK(SlotNumber(k)).Whisper(record.Session, request);
    }
}
