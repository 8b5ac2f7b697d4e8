#pragma once

#include "fleet/fleetnumbers.h"

#include <memory>

class ChatIntake;
class CommandDispatcher;
struct FleetParts;
class Following;
class RelayFanout;

// Joins the fleet's bots into one chat network: every heard line goes to
// the chat intake, which answers it, hands its commands to the dispatcher
// or relays it through the other bots. Following is the avatars' own; the
// dispatcher's follow commands reach it. Each part gets only the views it
// uses.
class ChatNetwork final
{
public:
    ChatNetwork(const FleetParts &fleet, Following &following);
    ~ChatNetwork();

    void ChatHeard(SlotNumber slot);
    void NamedTextReceived(SlotNumber slot);

private:
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    std::unique_ptr<RelayFanout> m_fanout;
    std::unique_ptr<ChatIntake> m_intake;
};
