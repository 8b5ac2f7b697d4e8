#pragma once

#include "fleet/fleetnumbers.h"

#include <QString>

class FleetView;
class SlotControls;
struct FleetState;

// The exchange with phone bots of other running fleets: recording the bots
// that identified themselves and forwarding #who requests to them.

// True for a name the world shows as a bot's: in square brackets, which the
// universe gives bots only.
bool IsBotName(const QString &name);

// Records the peer in the first free record of the slot; a full table drops
// it silently. A name holds one record at most: a peer asking again keeps
// its record, which takes the session it asked from, so one speaker can
// never fill the table.
void AddPeerBot(SlotControls &controls, const QString &name, SlotNumber slot, SessionId session);

// True when any slot has a peer recorded.
bool HasPeerBots(const FleetState &state);

// Whispers "#w_" + asker to every recorded peer through the slot where it is
// recorded, slot 1 to 50 and record 1 to 15 in order. No status or hidden
// test is made: a peer is asked wherever it was recorded.
void ForwardWhoToPeers(const FleetView &view, SlotControls &controls, const QString &asker);
