#pragma once

#include "fleetactions.h"
#include "fleetview.h"
#include "slotcontrols.h"

class FleetStats;
class OperatorNotifier;
class SlotEventHandler;

// Where a slot's avatar and chat events go: the one handler the fleet
// raises them to, or none.
class SlotEventSource
{
public:
    virtual void setSlotEventHandler(SlotEventHandler *handler) = 0;

protected:
    ~SlotEventSource() = default;
};

// Everything the parts above the fleet are handed of it, each a narrow
// view, for the code that wires those parts together.
struct FleetParts
{
    const FleetView &view;
    SlotControls &controls;
    FleetActions &actions;
    FleetStats &stats;
    OperatorNotifier &notifier;
    SlotEventSource &events;
};
