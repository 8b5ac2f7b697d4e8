#pragma once

#include "fleet/fleetnumbers.h"
#include "fleet/fleetstate.h"

#include <QString>

#include <optional>

// Where an avatar stands: the first slot (in slot order) whose roster holds
// the name, and the session recorded there.
struct FoundAvatar
{
    SlotNumber slot;
    SessionId session;
};

std::optional<FoundAvatar> FindAvatar(const FleetState &state, const QString &name);
// True when the name is one of the fleet's own bots as the world shows them.
bool IsOwnBotName(const FleetState &state, const QString &name);
bool IsMuted(const FleetState &state, const QString &name);
bool IsInRoster(const FleetState &state, const QString &name, SlotNumber slot);
