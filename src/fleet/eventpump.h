#pragma once

#include "world/worldcontrol.h"

#include <QObject>
#include <QTimer>

#include <functional>

// Gives the 50 world controls their processing time, the only time they
// raise events. Every tick of timAWWait runs ProcessEvents on each slot in
// order. A control raises a bounded part of a flood per call, so when some
// are still due after a pass, another pass over just those slots follows
// as soon as the loop has served its sockets and timers, until all is
// raised: a burst drains at the fleet's speed, never inside another handler.
class EventPump final : public QObject
{
    Q_OBJECT

public:
    using ControlOfSlot = std::function<WorldControl &(int slot)>;

    EventPump(ControlOfSlot control, int slotCount, QObject *parent = nullptr);

    // timAWWait's tick: ProcessEvents on every slot, whatever its state.
    void tick();

private:
    void passOverDue();
    bool anyDue() const;

    ControlOfSlot m_control;
    int m_slotCount;
    QTimer m_again;
};
