#include "slotowner.h"

// A roster holds each name at most once, so the row of the name is the only
// row that can qualify. Free rows are no avatars: an empty speaker name is
// never the owner, even of a slot whose citizen number box is empty.
bool IsSlotOwner(const FleetState &state, const QString &name, SlotNumber slot)
{
    const RosterRow *row = state.slot(slot).Roster.find(name);
    return row &&
           QString::number(row->CitizenNumber) == state.Details.cell(slot, DetailColumn::CitizenNumber);
}

qint32 LookupCitizenNumber(const FleetState &state, const QString &name, SlotNumber slot)
{
    const RosterRow *row = state.slot(slot).Roster.find(name);
    return row ? row->CitizenNumber : 0;
}
