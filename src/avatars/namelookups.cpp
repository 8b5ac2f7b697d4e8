#include "namelookups.h"

std::optional<FoundAvatar> FindAvatar(const FleetState &state, const QString &name)
{
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
        if (const RosterRow *row = state.slot(slot).Roster.find(name))
            return FoundAvatar{SlotNumber(slot), SessionId(row->Session)};
    return std::nullopt;
}

bool IsOwnBotName(const FleetState &state, const QString &name)
{
    // Offline slots count too: a slot keeps its last bot name after logout.
    // A slot never logged in holds "", so a nameless speaker counts as own.
    return state.isOwnBotName(name);
}

bool IsMuted(const FleetState &state, const QString &name)
{
    return state.Mutes.contains(name);
}

bool IsInRoster(const FleetState &state, const QString &name, SlotNumber slot)
{
    return state.slot(slot).Roster.containsName(name);
}
