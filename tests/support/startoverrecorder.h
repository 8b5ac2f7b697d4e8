#pragma once

#include "fleet/fleet.h"
#include "fleet/sloteventhandler.h"

#include <QList>

// Stands in for the fleet's handlers and records which slots the fleet told
// to start over, for tests of the fleet without the avatars above it.
class StartOverRecorder final : public SlotEventHandler
{
public:
    explicit StartOverRecorder(Fleet &fleet) : m_fleet(fleet) { m_fleet.setSlotEventHandler(this); }
    ~StartOverRecorder() override { m_fleet.setSlotEventHandler(nullptr); }

    void AvatarArrived(int) override {}
    void AvatarChanged(int) override {}
    void AvatarLeft(int) override {}
    void ChatHeard(int) override {}
    void NamedTextReceived(int) override {}
    void SlotStartedOver(int slot) override { startedOver << slot; }

    QList<int> startedOver;

private:
    Fleet &m_fleet;
};
