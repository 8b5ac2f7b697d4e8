#include "chatnetwork.h"

#include "chatintake.h"
#include "commanddispatcher.h"
#include "relayfanout.h"

#include "avatars/following.h"
#include "avatars/rosterevents.h"
#include "fleet/fleet.h"

ChatNetwork::ChatNetwork(Fleet &fleet, QObject *parent)
    : QObject(parent), m_fleet(fleet), m_following(std::make_unique<Following>(fleet)),
      m_dispatcher(std::make_unique<CommandDispatcher>(fleet, *m_following)),
      m_fanout(std::make_unique<RelayFanout>(fleet)),
      m_intake(std::make_unique<ChatIntake>(fleet, *m_fanout, *m_dispatcher)),
      m_roster(std::make_unique<RosterEvents>(fleet, *m_following))
{
    m_fleet.setSlotEventHandler(this);
}

ChatNetwork::~ChatNetwork()
{
    m_fleet.setSlotEventHandler(nullptr);
}

void ChatNetwork::AvatarArrived(int slot)
{
    m_roster->AvatarArrived(slot);
}

void ChatNetwork::AvatarChanged(int slot)
{
    m_following->AvatarChanged(slot);
}

void ChatNetwork::AvatarLeft(int slot)
{
    m_roster->AvatarLeft(slot);
}

void ChatNetwork::ChatHeard(int slot)
{
    m_intake->ChatHeard(slot);
}

void ChatNetwork::NamedTextReceived(int slot)
{
    m_intake->NamedTextReceived(slot);
}

void ChatNetwork::startTimers()
{
    m_following->startTimer();
}
