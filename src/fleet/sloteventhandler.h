#pragma once

#include "fleetnumbers.h"

// Receives the avatar and chat events of every slot's world control. The
// fleet handles the connection-loss events itself and hands these on; the
// handler reads the event's data from the slot's control while it runs.
class SlotEventHandler
{
public:
    virtual ~SlotEventHandler() = default;
    virtual void AvatarArrived(SlotNumber slot) = 0;
    virtual void AvatarChanged(SlotNumber slot) = 0;
    virtual void AvatarLeft(SlotNumber slot) = 0;
    virtual void ChatHeard(SlotNumber slot) = 0;
    virtual void NamedTextReceived(SlotNumber slot) = 0;
    // The slot's bot logged in afresh or out: what it knew of its
    // surroundings is gone, and so is whom it followed.
    virtual void SlotStartedOver(SlotNumber slot) = 0;
};
