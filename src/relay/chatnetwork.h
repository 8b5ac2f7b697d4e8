#pragma once

#include "fleet/sloteventhandler.h"

#include <QObject>

#include <memory>

class ChatIntake;
class CommandDispatcher;
class Fleet;
class Following;
class RelayFanout;
class RosterEvents;

// Joins the fleet's bots into one chat network: receives every slot's
// avatar and chat events and hands them to the roster, the chat intake and
// following.
class ChatNetwork final : public QObject, public SlotEventHandler
{
    Q_OBJECT

public:
    explicit ChatNetwork(Fleet &fleet, QObject *parent = nullptr);
    ~ChatNetwork() override;

    void AvatarArrived(int slot) override;
    void AvatarChanged(int slot) override;
    void AvatarLeft(int slot) override;
    void ChatHeard(int slot) override;
    void NamedTextReceived(int slot) override;

    // Starts timFollow; tests tick it themselves.
    void startTimers();

private:
    Fleet &m_fleet;
    std::unique_ptr<Following> m_following;
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    std::unique_ptr<RelayFanout> m_fanout;
    std::unique_ptr<ChatIntake> m_intake;
    std::unique_ptr<RosterEvents> m_roster;
};
