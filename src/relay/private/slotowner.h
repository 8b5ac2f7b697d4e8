#pragma once

#include "fleet/fleetnumbers.h"
#include "fleet/fleetstate.h"

#include <QString>

// The owner of a slot is whoever stands near that slot's bot with the
// citizen number configured for the slot. Only the given slot's roster
// counts: the owner seen by another bot is no owner here.
bool IsSlotOwner(const FleetState &state, const QString &name, SlotNumber slot);

// The citizen number of the privilege the named avatar near the slot's bot
// uses; 0 when the slot's bot does not see it.
qint32 LookupCitizenNumber(const FleetState &state, const QString &name, SlotNumber slot);
