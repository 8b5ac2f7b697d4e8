#include "eventpump.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

EventPump::EventPump(ControlOfSlot control, int slotCount, QObject *parent)
    : QObject(parent), m_control(std::move(control)), m_slotCount(slotCount)
{
    m_again.setSingleShot(true);
    m_again.setInterval(0);
    connect(&m_again, &QTimer::timeout, this, &EventPump::passOverDue);
    m_trim.setSingleShot(true);
    m_trim.setInterval(TrimQuietMs);
    connect(&m_trim, &QTimer::timeout, this, &EventPump::trim);
}

void EventPump::tick()
{
    bool raised = false;
    for (int slot = 1; slot <= m_slotCount; ++slot) {
        WorldControl &control = m_control(slot);
        raised = raised || control.hasDueEvents();
        control.ProcessEvents(0);
    }
    passDone(raised);
}

void EventPump::passOverDue()
{
    // Copies of one line reach several bots a moment apart. The first
    // immediate pass after quiet waits one turn of the loop, which reads
    // whatever else has come in by then, so the fleet relays them all in
    // one batch instead of a batch per arrival.
    if (m_immediate && !m_gathered) {
        m_gathered = true;
        m_again.start();
        return;
    }
    m_gathered = false;
    bool raised = false;
    for (int slot = 1; slot <= m_slotCount; ++slot) {
        WorldControl &control = m_control(slot);
        if (control.hasDueEvents()) {
            raised = true;
            control.ProcessEvents(0);
        }
    }
    passDone(raised);
}

void EventPump::passDone(bool raised)
{
    // What the pass said leaves now, one write per connection, without a
    // wait for the loop to find each socket writable.
    if (raised)
        for (int slot = 1; slot <= m_slotCount; ++slot)
            m_control(slot).flushRequests();
    if (anyDue()) {
        m_gathered = true; // a flood's next part needs no wait
        m_again.start();
    } else if (raised)
        m_trim.start(); // the quiet wait starts over
}

void EventPump::trim()
{
    // A burst leaves the allocator holding its high-water mark.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool EventPump::anyDue() const
{
    for (int slot = 1; slot <= m_slotCount; ++slot)
        if (m_control(slot).hasDueEvents())
            return true;
    return false;
}
