#include "slotreply.h"

#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "world/worldcontrol.h"

SlotReply SlotReply::through(const FleetView &view, SlotControls &controls, SlotNumber slot, SessionId asker)
{
    return {slot, view.state(), controls.SDK(slot), asker};
}

void SlotReply::whisper(const QString &text) const
{
    m_control.Whisper(m_asker.value(), text);
}
