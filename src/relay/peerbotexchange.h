#pragma once

#include <QString>

class Fleet;
struct FleetState;

// The exchange with phone bots of other running fleets: recording the bots
// that identified themselves and forwarding #who requests to them.

// Records the peer in the first free record of the slot; a full table drops
// it silently, and a peer asking again is recorded again.
void AddPeerBot(FleetState &state, const QString &name, int slot, qint32 session);

// True when any slot has a peer recorded.
bool HasPeerBots(const FleetState &state);

// Whispers "#w_" + asker to every recorded peer through the slot where it is
// recorded, slot 1 to 50 and record 1 to 15 in order. No status or hidden
// test is made: a peer is asked wherever it was recorded.
void ForwardWhoToPeers(Fleet &fleet, const QString &asker);
