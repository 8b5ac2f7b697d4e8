#include "chatnetwork.h"

#include "relay/chatintake.h"
#include "relay/commanddispatcher.h"
#include "relay/relayfanout.h"

#include "fleet/fleetparts.h"

ChatNetwork::ChatNetwork(const FleetParts &fleet, Following &following)
    : m_dispatcher(std::make_unique<CommandDispatcher>(fleet.view, fleet.controls, fleet.actions, fleet.stats,
                                                       following)),
      m_fanout(std::make_unique<RelayFanout>(fleet.view, fleet.controls, fleet.stats, fleet.notifier)),
      m_intake(
          std::make_unique<ChatIntake>(fleet.view, fleet.controls, fleet.stats, *m_fanout, *m_dispatcher))
{}

ChatNetwork::~ChatNetwork() = default;

void ChatNetwork::ChatHeard(SlotNumber slot)
{
    m_intake->ChatHeard(slot);
}

void ChatNetwork::NamedTextReceived(SlotNumber slot)
{
    m_intake->NamedTextReceived(slot);
}
