#pragma once

// The fixed sizes of the fleet's tables.
namespace FleetLimits {
constexpr int SlotCount = 50;
constexpr int RosterRows = 9999;
constexpr int PeerRecords = 15;
constexpr int FollowWaitEntries = 10;
} // namespace FleetLimits
