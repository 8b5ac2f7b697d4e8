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

    void AvatarArrived(SlotNumber) override {}
    void AvatarChanged(SlotNumber) override {}
    void AvatarLeft(SlotNumber) override {}
    void ChatHeard(SlotNumber) override {}
    void NamedTextReceived(SlotNumber) override {}
    void SlotStartedOver(SlotNumber slot) override { startedOver << slot.value(); }

    QList<int> startedOver;

private:
    Fleet &m_fleet;
};
