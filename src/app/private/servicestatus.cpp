#include "servicestatus.h"

#include "fleet/fleetstate.h"

QString serviceStatusText(const FleetState &state)
{
    int online = 0;
    int filled = 0;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        online += state.Details.isOnline(slot) ? 1 : 0;
        filled += state.Details.hasRequiredDetails(slot) ? 1 : 0;
    }
    return QStringLiteral("%1 of %2 slots online").arg(online).arg(filled);
}
