#pragma once

#include "fleet/fleetnumbers.h"

#include <QString>

class FleetActions;
class SlotControls;

// "#mute_NAME" and "#unmute_NAME" from a slot's owner; "me" names the
// speaker. The reply goes to the speaker through the hearing slot.
void MuteAvatar(FleetActions &actions, SlotControls &controls, SessionId session, SlotNumber slot,
                const QString &speaker, const QString &target);
void UnmuteAvatar(FleetActions &actions, SlotControls &controls, SessionId session, SlotNumber slot,
                  const QString &speaker, const QString &target);
