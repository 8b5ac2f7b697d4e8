#include "chatnetwork.h"

#include "fleet/fleet.h"

ChatNetwork::ChatNetwork(Fleet &fleet, QObject *parent) : QObject(parent), m_fleet(fleet)
{
    m_fleet.setSlotEventHandler(this);
}

ChatNetwork::~ChatNetwork()
{
    m_fleet.setSlotEventHandler(nullptr);
}

void ChatNetwork::AvatarArrived(int) {}
void ChatNetwork::AvatarChanged(int) {}
void ChatNetwork::AvatarLeft(int) {}
void ChatNetwork::ChatHeard(int) {}
void ChatNetwork::NamedTextReceived(int) {}
void ChatNetwork::startTimers() {}
