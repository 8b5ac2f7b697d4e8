/*
 * Counts the running bots and keeps the tally behind isOwnBotName in step with the slots'
 * bracketed names.
 */
#include "fleetstate.h"

int FleetState::countOnlineBots() const
{
    int count = 0;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
        if (Details.isOnline(slot) && !this->slot(slot).SlotHidden)
            ++count;
    return count;
}

void FleetState::setBracketedBotName(int slotNumber, const QString &name)
{
    QString &held = slot(slotNumber).BracketedBotName;
    if (held == name)
        return;
    // If two slots hold the same name, the first to change leaves a count of 1 and the name stays
    // known.
    if (--m_ownBotNames[held] == 0)
        m_ownBotNames.remove(held);
    ++m_ownBotNames[name];
    held = name;
}
