#include "chatnetwork.h"

#include "relay/chatintake.h"
#include "relay/commanddispatcher.h"
#include "relay/relayfanout.h"

#include "fleet/fleet.h"

ChatNetwork::ChatNetwork(Fleet &fleet, Following &following)
    : m_dispatcher(std::make_unique<CommandDispatcher>(fleet, fleet, fleet, fleet.stats(), following)),
      m_fanout(std::make_unique<RelayFanout>(fleet, fleet, fleet.stats(), fleet.notifier())),
      m_intake(std::make_unique<ChatIntake>(fleet, fleet, fleet.stats(), *m_fanout, *m_dispatcher))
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
