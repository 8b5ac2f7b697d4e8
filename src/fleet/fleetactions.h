#pragma once

#include "fleetnumbers.h"

class MuteList;

// The few fleet-wide actions a bot's commands may take, each as the
// operator would take it: move the panel to a slot and press Login or
// Logout there, send a slot's bot back to its coordinates, and change and
// save the mute list.
class FleetActions
{
public:
    virtual void SelectSlot(SlotNumber slot) = 0;
    virtual void cmdLogin_Click() = 0;
    virtual void cmdLogout_Click() = 0;
    // Moves the panel to the slot and sends its bot to the coordinates in
    // its details; a text the parser refuses logs the slot out, and what
    // the parse left is sent anyway.
    virtual void returnToCoordinates(SlotNumber slot) = 0;

    virtual MuteList &mutes() = 0;
    // Writes the changed list to MuteList.txt and reads it back, so the list
    // is what the file holds. When the file cannot be written the list in
    // memory is kept as changed (reading the old file back would silently
    // undo the change) and the operator is told; gives false then.
    virtual bool saveMuteList() = 0;

protected:
    ~FleetActions() = default;
};
