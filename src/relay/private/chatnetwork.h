#pragma once

#include "fleet/fleetnumbers.h"

#include <memory>

class ChatIntake;
class CommandDispatcher;
class Fleet;
class Following;
class RelayFanout;

// Joins the fleet's bots into one chat network: every heard line goes to
// the chat intake, which answers it, hands its commands to the dispatcher
// or relays it through the other bots. Following is the avatars' own; the
// dispatcher's follow commands reach it. It takes the whole fleet only to
// hand each part the views that part uses.
class ChatNetwork final
{
public:
    ChatNetwork(Fleet &fleet, Following &following);
    ~ChatNetwork();

    void ChatHeard(SlotNumber slot);
    void NamedTextReceived(SlotNumber slot);

private:
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    std::unique_ptr<RelayFanout> m_fanout;
    std::unique_ptr<ChatIntake> m_intake;
};
