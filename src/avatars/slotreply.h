#pragma once

#include "fleet/fleetnumbers.h"
#include "fleet/fleetstate.h"

#include <QString>

class FleetView;
class SlotControls;
class WorldControl;

// What a reply to someone who spoke to one slot's bot may use: which slot
// heard, the fleet's state to read (composing a reply changes nothing), and
// the way back, a whisper to the asker's session through that slot's world
// control. The replies take this rather than the fleet, so what they say can
// be tested over a bare state and one control.
class SlotReply final
{
public:
    SlotReply(SlotNumber slot, const FleetState &state, WorldControl &control, SessionId asker)
        : m_slot(slot), m_state(state), m_control(control), m_asker(asker)
    {}

    // The hearing slot's reply in a running fleet.
    static SlotReply through(const FleetView &view, SlotControls &controls, SlotNumber slot, SessionId asker);

    SlotNumber slot() const { return m_slot; }
    SessionId asker() const { return m_asker; }
    const FleetState &state() const { return m_state; }
    const SlotState &slotState() const { return m_state.slot(m_slot); }

    void whisper(const QString &text) const;

private:
    SlotNumber m_slot;
    const FleetState &m_state;
    WorldControl &m_control;
    SessionId m_asker;
};
