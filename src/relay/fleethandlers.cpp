#include "fleethandlers.h"

#include "avatars/following.h"
#include "avatars/rosterevents.h"
#include "chatnetwork.h"
#include "fleet/fleet.h"

FleetHandlers::FleetHandlers(Fleet &fleet)
    : m_fleet(fleet), m_following(std::make_unique<Following>(fleet, fleet, fleet)),
      m_roster(std::make_unique<RosterEvents>(fleet, fleet, *m_following)),
      m_chat(std::make_unique<ChatNetwork>(fleet, *m_following))
{
    m_fleet.setSlotEventHandler(this);
}

FleetHandlers::~FleetHandlers()
{
    m_fleet.setSlotEventHandler(nullptr);
}

void FleetHandlers::AvatarArrived(int slot)
{
    m_roster->AvatarArrived(SlotNumber(slot));
}

void FleetHandlers::AvatarChanged(int slot)
{
    m_following->AvatarChanged(SlotNumber(slot));
}

void FleetHandlers::AvatarLeft(int slot)
{
    m_roster->AvatarLeft(SlotNumber(slot));
}

void FleetHandlers::ChatHeard(int slot)
{
    m_chat->ChatHeard(SlotNumber(slot));
}

void FleetHandlers::NamedTextReceived(int slot)
{
    m_chat->NamedTextReceived(SlotNumber(slot));
}

void FleetHandlers::SlotStartedOver(int slot)
{
    m_following->SlotStartedOver(SlotNumber(slot));
}

void FleetHandlers::startTimers()
{
    m_following->startTimer();
}

std::unique_ptr<FleetHandlers> WireFleetHandlers(Fleet &fleet)
{
    return std::make_unique<FleetHandlers>(fleet);
}
