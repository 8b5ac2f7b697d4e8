/*
 * Counts each slot's dropped lines and turns the counts into notices at least IntervalMs apart.
 * The relay reports a drop, asks nextDueInMs how long to set its timer, and collects with takeDue
 * when it fires, which zeroes the counts it tells.
 */
#include "shednotices.h"

#include <algorithm>

bool ShedNotices::dropped(int slot)
{
    return ++m_slots.at(slot - 1).untold == 1;
}

qint64 ShedNotices::waitMs(const SlotDrops &drops, qint64 nowMs)
{
    // With the last notice at 100000 and now 130000 the wait is 30000; a slot with no notice yet
    // waits 0.
    return drops.lastNoticeMs ? std::max<qint64>(0, *drops.lastNoticeMs + IntervalMs - nowMs) : 0;
}

QList<ShedNotices::Notice> ShedNotices::takeDue(qint64 nowMs)
{
    QList<Notice> due;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        SlotDrops &drops = m_slots.at(slot - 1);
        if (drops.untold == 0 || waitMs(drops, nowMs) > 0)
            continue;
        due << Notice{
            slot, drops.untold == 1
                      ? QStringLiteral("1 relayed line was dropped: the universe takes them slower than the "
                                       "fleet relays them.")
                      : QStringLiteral("%1 relayed lines were dropped: the universe takes them slower than "
                                       "the fleet relays them.")
                            .arg(drops.untold)};
        drops.untold = 0;
        // The minute runs from the telling, not from when the notice fell due.
        drops.lastNoticeMs = nowMs;
    }
    return due;
}

std::optional<qint64> ShedNotices::nextDueInMs(qint64 nowMs) const
{
    std::optional<qint64> next;
    for (const SlotDrops &drops : m_slots) {
        if (drops.untold == 0)
            continue;
        const qint64 in = waitMs(drops, nowMs);
        next = next ? std::min(*next, in) : in;
    }
    return next;
}
