#pragma once

#include "fleet/fleetnumbers.h"

#include <QString>

class Fleet;
class WorldControl;
struct FleetState;

// The help, "#status" and "#bots" replies, whispered to the asker through
// the hearing slot.

// Help lines 1 to 7 for everyone, then lines 8 to 17 for the slot's owner.
void SendHelp(Fleet &fleet, SlotNumber slot, const QString &speaker, SessionId session);
void SendStatus(Fleet &fleet, SlotNumber slot, const QString &speaker, SessionId session);
void SendBotList(Fleet &fleet, SlotNumber slot, SessionId session);

// Slots 1 to 50 whose SlotHidden is set, online or not.
int CountHiddenSlots(const FleetState &state);
// Avatars in one slot's roster.
int CountRosterAvatars(const FleetState &state, SlotNumber slot);
// "Name(Location), " for each online, visible slot in slot order.
QString BuildBotList(const FleetState &state);

// Whispers the whole text, then its tail beyond each further 255
// characters: 600 characters go out as 600, 345 and 90.
void WhisperStepped(WorldControl &control, SessionId session, const QString &text);
