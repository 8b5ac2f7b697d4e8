/*
 * Keeps the fleet's counters up to date as events arrive, one method for each kind of event, with
 * no timer of its own. Times come from nowMs(), so rates, losses and state changes can be compared
 * with one another. Per-slot events go through at(), which throws for a slot outside the table.
 */
#include "fleetstats.h"

#include "botdetails.h"

#include <algorithm>

FleetStats::FleetStats()
{
    m_started.start();
}

void FleetStats::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Needs the new clock in place: uptime and the slots' state times then start from its present
    // reading.
    m_startMs = nowMs();
    for (SlotStats &slot : m_slots)
        slot.stateSinceMs = nowMs();
}

void FleetStats::lineHeard(SlotNumber slot)
{
    ++at(slot).linesHeard;
    at(slot).heardLastMinute.add(nowMs());
}

void FleetStats::lineRelayed(SlotNumber slot)
{
    ++at(slot).linesRelayed;
    at(slot).relayedLastMinute.add(nowMs());
    at(slot).relayedPerMinute.add(nowMs());
}

void FleetStats::lineShed(SlotNumber slot)
{
    ++at(slot).linesShed;
}

void FleetStats::whisperRelayed(SlotNumber slot)
{
    ++at(slot).whispers;
}

void FleetStats::reconnectAttempted(SlotNumber slot)
{
    ++at(slot).reconnects;
}

void FleetStats::connectionLost(SlotNumber slot, const QString &reason)
{
    at(slot).lastLoss = ConnectionLoss{nowMs(), QDateTime::currentDateTimeUtc(), reason};
}

void FleetStats::lineDown(const QString &world)
{
    ++m_outages;
    m_worldsDown << world;
}

void FleetStats::lineUp(const QString &world)
{
    // One entry each: worlds of one name in two universes are two lines.
    m_worldsDown.removeOne(world);
}

void FleetStats::commandHeard(const QString &word)
{
    ++m_commands[word];
}

void FleetStats::pumpTicked(int intervalMs)
{
    const qint64 now = nowMs();
    // The first tick has nothing to be measured against. Ticks at 1000 and 1130 with an interval
    // of 100 give a lag of 30; an early tick gives 0.
    if (m_lastPumpMs)
        m_pumpLagMs = std::max<qint64>(0, now - *m_lastPumpMs - intervalMs);
    m_lastPumpMs = now;
    ++m_pumpTicks;
}

void FleetStats::noteStatuses(const BotDetails &details)
{
    for (int s = 1; s <= FleetLimits::SlotCount; ++s) {
        SlotStats &stats = at(SlotNumber(s));
        const bool online = details.isOnline(s);
        // Only a change moves the time, so repeated calls with the same status keep the moment it
        // began.
        if (online != stats.online) {
            stats.online = online;
            stats.stateSinceMs = nowMs();
        }
    }
}
