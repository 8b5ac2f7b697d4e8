#pragma once

#include <QString>

class Fleet;
class WorldControl;
struct FleetState;

// The help, "#status" and "#bots" replies, whispered to the asker through
// the hearing slot.

// Help lines 1 to 7 for everyone, then lines 8 to 17 for the slot's owner.
void SendHelp(Fleet &fleet, int slot, const QString &speaker, qint32 session);
void SendStatus(Fleet &fleet, int slot, const QString &speaker, qint32 session);
void SendBotList(Fleet &fleet, int slot, qint32 session);

// Slots 1 to 50 whose SlotHidden is set, online or not.
int CountHiddenSlots(const FleetState &state);
// Avatars in one slot's roster.
int CountRosterAvatars(const FleetState &state, int slot);
// "Name(Location), " for each online, visible slot in slot order.
QString BuildBotList(const FleetState &state);

// Whispers the whole text, then its tail beyond each further 255
// characters: 600 characters go out as 600, 345 and 90.
void WhisperStepped(WorldControl &control, qint32 session, const QString &text);
