#pragma once

#include "fleet/fleetnumbers.h"

#include <QString>

class Fleet;

// "#mute_NAME" and "#unmute_NAME" from a slot's owner; "me" names the
// speaker. The reply goes to the speaker through the hearing slot.
void MuteAvatar(Fleet &fleet, SessionId session, SlotNumber slot, const QString &speaker,
                const QString &target);
void UnmuteAvatar(Fleet &fleet, SessionId session, SlotNumber slot, const QString &speaker,
                  const QString &target);

// Writes the changed list to MuteList.txt and reads it back, so the list is
// what the file holds. When the file cannot be written the list in memory is
// kept as changed (reading the old file back would silently undo the change)
// and the operator is told; gives false then.
bool StoreMuteList(Fleet &fleet);
