/*
 * Runs ProcessEvents over the slots in order, and while some control still reports due events,
 * keeps a timer bringing up further passes from the loop. The pass that finds nothing left trims
 * the heap instead of starting the timer again.
 */
#include "eventpump.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// A burst leaves the allocator holding its high-water mark; hand the free
// pages back once it has drained.
void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
} // namespace

EventPump::EventPump(ControlOfSlot control, int slotCount, QObject *parent)
    : QObject(parent), m_control(std::move(control)), m_slotCount(slotCount)
{
    // Starting the timer while it is pending leaves a single timeout, so several requests before
    // the loop is free merge into one pass.
    m_again.setSingleShot(true);
    m_again.setInterval(0);
    connect(&m_again, &QTimer::timeout, this, &EventPump::passOverDue);
}

void EventPump::tick()
{
    for (int slot = 1; slot <= m_slotCount; ++slot)
        m_control(slot).ProcessEvents(0);
    if (anyDue())
        m_again.start();
}

void EventPump::passOverDue()
{
    for (int slot = 1; slot <= m_slotCount; ++slot) {
        WorldControl &control = m_control(slot);
        if (control.hasDueEvents())
            control.ProcessEvents(0);
    }
    if (anyDue())
        m_again.start();
    else
        releaseFreeMemory();
}

bool EventPump::anyDue() const
{
    for (int slot = 1; slot <= m_slotCount; ++slot)
        if (m_control(slot).hasDueEvents())
            return true;
    return false;
}
