#pragma once

#include "avatars/slotreply.h"
#include "fleet/fleetnumbers.h"

#include <QString>

struct FleetState;

// The help, "#status" and "#bots" replies, whispered to the asker through
// the hearing slot.

// Help lines 1 to 7 for everyone, then lines 8 to 17 for the slot's owner.
void SendHelp(const SlotReply &reply, const QString &speaker);
void SendStatus(const SlotReply &reply, const QString &speaker);
void SendBotList(const SlotReply &reply);

// Slots 1 to 50 whose SlotHidden is set, online or not.
int CountHiddenSlots(const FleetState &state);
// Avatars in one slot's roster.
int CountRosterAvatars(const FleetState &state, SlotNumber slot);
// "Name(Location), " for each online, visible slot in slot order.
QString BuildBotList(const FleetState &state);

// Whispers the whole text, then its tail beyond each further 255
// characters: 600 characters go out as 600, 345 and 90.
void WhisperStepped(const SlotReply &reply, const QString &text);
