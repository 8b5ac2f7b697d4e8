#pragma once

#include "fleet/fleetparts.h"
#include "fleet/sloteventhandler.h"

#include <memory>

class ChatNetwork;
class Following;
class RosterEvents;

// What the fleet does with its slots' avatar and chat events: following,
// the rosters and the chat network, composed in the lowest library that
// sees them all, so every front end and every test of the relay wires a
// fleet the same way. Installed as the fleet's slot event handler for as
// long as it lives.
class FleetHandlers final : public SlotEventHandler
{
public:
    explicit FleetHandlers(const FleetParts &fleet);
    ~FleetHandlers() override;

    void AvatarArrived(SlotNumber slot) override;
    void AvatarChanged(SlotNumber slot) override;
    void AvatarLeft(SlotNumber slot) override;
    void ChatHeard(SlotNumber slot) override;
    void NamedTextReceived(SlotNumber slot) override;
    void SlotStartedOver(SlotNumber slot) override;

    // Starts timFollow; tests tick it themselves.
    void startTimers();

private:
    SlotEventSource &m_events;
    std::unique_ptr<Following> m_following;
    std::unique_ptr<RosterEvents> m_roster;
    std::unique_ptr<ChatNetwork> m_chat;
};
