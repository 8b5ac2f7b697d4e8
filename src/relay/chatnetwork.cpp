/*
 * Builds the dispatcher, the fan-out and the intake, then forwards both chat events to the intake,
 * which is given references to the other two and so comes last.
 */
#include "chatnetwork.h"

#include "chatintake.h"
#include "commanddispatcher.h"
#include "relayfanout.h"

ChatNetwork::ChatNetwork(Fleet &fleet, Following &following)
    : m_dispatcher(std::make_unique<CommandDispatcher>(fleet, following)),
      m_fanout(std::make_unique<RelayFanout>(fleet)),
      m_intake(std::make_unique<ChatIntake>(fleet, *m_fanout, *m_dispatcher))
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
