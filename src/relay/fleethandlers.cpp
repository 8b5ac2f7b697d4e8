#include "fleethandlers.h"

#include "avatars/following.h"
#include "avatars/rosterevents.h"
#include "private/chatnetwork.h"

FleetHandlers::FleetHandlers(const FleetParts &fleet)
    : m_events(fleet.events),
      m_following(std::make_unique<Following>(fleet.view, fleet.controls, fleet.actions)),
      m_roster(std::make_unique<RosterEvents>(fleet.view, fleet.controls, *m_following)),
      m_chat(std::make_unique<ChatNetwork>(fleet, *m_following))
{
    m_events.setSlotEventHandler(this);
}

FleetHandlers::~FleetHandlers()
{
    m_events.setSlotEventHandler(nullptr);
}

void FleetHandlers::AvatarArrived(SlotNumber slot)
{
    m_roster->AvatarArrived(slot);
}

void FleetHandlers::AvatarChanged(SlotNumber slot)
{
    m_following->AvatarChanged(slot);
}

void FleetHandlers::AvatarLeft(SlotNumber slot)
{
    m_roster->AvatarLeft(slot);
}

void FleetHandlers::ChatHeard(SlotNumber slot)
{
    m_chat->ChatHeard(slot);
}

void FleetHandlers::NamedTextReceived(SlotNumber slot)
{
    m_chat->NamedTextReceived(slot);
}

void FleetHandlers::SlotStartedOver(SlotNumber slot)
{
    m_following->SlotStartedOver(slot);
}

void FleetHandlers::startTimers()
{
    m_following->startTimer();
}
