#include "fleetstate.h"

void FleetState::setBracketedBotName(int slotNumber, const QString &name)
{
    QString &held = slot(slotNumber).BracketedBotName;
    if (held == name)
        return;
    if (--m_ownBotNames[held] == 0)
        m_ownBotNames.remove(held);
    ++m_ownBotNames[name];
    held = name;
}
