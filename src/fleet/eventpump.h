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
// Once the fleet has raised nothing for TrimQuietMs after raising events,
// the free memory goes back to the system: a burst's high-water mark is
// not kept while idle, and a steady flow pays for no trim at all.
//
// In immediate mode a control that reads new events asks for such a pass at
// once, so each bot's events are raised as soon as their data arrives (the
// pass after quiet one loop turn later, to take in what came meanwhile), in
// arrival order within each bot, never inside another handler (the pass
// runs from the loop, like any timer).
class EventPump final : public QObject
{
    Q_OBJECT

public:
    using ControlOfSlot = std::function<WorldControl &(int slot)>;
    static constexpr int TrimQuietMs = 2000;

    EventPump(ControlOfSlot control, int slotCount, QObject *parent = nullptr);

    // timAWWait's tick: ProcessEvents on every slot, whatever its state.
    void tick();

    // Immediate: a control's new events are raised as soon as the loop is
    // free, not at the next tick. The ticks go on either way.
    void setImmediate(bool immediate) { m_immediate = immediate; }
    bool immediate() const { return m_immediate; }
    // A control has new due events; installed as each control's due handler.
    void eventsArrived()
    {
        if (m_immediate && !m_again.isActive())
            m_again.start();
    }

private:
    void passOverDue();
    bool anyDue() const;
    // After a pass: another one soon while events are due, else the quiet
    // wait before the trim starts again.
    void passDone(bool raised);
    void trim();

    ControlOfSlot m_control;
    int m_slotCount;
    QTimer m_again;
    QTimer m_trim;
    bool m_immediate = false;
    // The immediate pass has waited its one loop turn for more arrivals.
    bool m_gathered = false;
};
