#pragma once

#include "fleetnumbers.h"

class WorldControl;
struct SlotState;

// One slot's world control and what its bot knows, for the parts that act
// for a bot: they speak and move through its control, and note who stands
// near it, which peers it recognised and whether it is hidden. Which slot
// the panel shows, and the login details, stay out of their reach.
class SlotControls
{
public:
    virtual WorldControl &SDK(SlotNumber slot) = 0;
    virtual SlotState &slotState(SlotNumber slot) = 0;

protected:
    ~SlotControls() = default;
};
