/*
 * Follows the fleet's connection signals and keeps one entry in m_down for each line that is down,
 * with the slots still lost on it. A lost slot opens or joins an entry; coming online or being
 * logged out takes it off, and the last one off closes the entry. Saying a down and timing a
 * held-back one are separate steps: sayDown decides whether it may be said, then scheduleRecheck
 * sets the single timer for what is left.
 */
#include "outagenotices.h"

#include "fleet.h"

#include <algorithm>

namespace {
bool standsIn(const SlotState &slot, const QString &universe, const QString &world)
{
    // An unknown universe counts as the same, so a bot there stays silent rather than tell a world
    // about its own line.
    return slot.EnteredWorld == world && mayBeSameUniverse(slot.UniverseIdentity, universe);
}

QString downText(const QString &world)
{
    return QStringLiteral("The phone line to ") + world + QStringLiteral(" is down.");
}

QString backText(const QString &world)
{
    return QStringLiteral("The phone line to ") + world + QStringLiteral(" is back.");
}
} // namespace

OutageNotices::OutageNotices(Fleet &fleet, bool speak, QObject *parent)
    : QObject(parent), m_fleet(fleet), m_speak(speak)
{
    m_timOutage.setSingleShot(true);
    connect(&m_timOutage, &QTimer::timeout, this, &OutageNotices::timOutage_Timer);
    connect(&fleet, &Fleet::slotConnectionLost, this, &OutageNotices::onSlotConnectionLost);
    connect(&fleet, &Fleet::slotOnline, this, &OutageNotices::onSlotOnline);
    connect(&fleet, &Fleet::slotLoggedOut, this, &OutageNotices::onSlotLoggedOut);
}

void OutageNotices::onSlotConnectionLost(int slot, const QString &universe, const QString &world)
{
    // A slot that stood in no world carried no line.
    if (world.isEmpty())
        return;
    const LineKey key{universe, world};
    const auto line = std::find_if(m_down.begin(), m_down.end(), [&](const Line &l) { return l.key == key; });
    if (line != m_down.end()) {
        // Further slots lost on the same line add neither an outage nor a message.
        line->lostSlots.insert(slot);
        return;
    }
    m_down.append(Line{key, {slot}});
    m_fleet.state().Stats.lineDown(world);
    sayDown(m_down.last());
    scheduleRecheck();
}

void OutageNotices::onSlotOnline(int slot)
{
    const std::optional<Line> up = release(slot);
    // A line that came back while its down was still held back is not mentioned at all. The slot
    // that came online is left out, even if it now stands in another world.
    if (up && up->downSaid)
        sayToOthers(*up, backText(up->key.second), slot);
}

void OutageNotices::onSlotLoggedOut(int slot)
{
    // The operator took the bot away: its world is not cut off, so no back.
    release(slot);
}

std::optional<OutageNotices::Line> OutageNotices::release(int slot)
{
    const auto line =
        std::find_if(m_down.begin(), m_down.end(), [&](const Line &l) { return l.lostSlots.contains(slot); });
    if (line == m_down.end())
        return std::nullopt;
    line->lostSlots.remove(slot);
    if (!line->lostSlots.isEmpty())
        return std::nullopt;
    // Copied before the erase, which ends the life of the entry that line points to.
    Line up = *line;
    m_down.erase(line);
    m_fleet.state().Stats.lineUp(up.key.second);
    scheduleRecheck();
    return up;
}

void OutageNotices::sayDown(Line &line)
{
    if (!m_speak || line.downSaid)
        return;
    const qint64 now = m_fleet.state().Stats.nowMs();
    const auto last = m_lastDownSaidMs.find(line.key);
    // Held back, not dropped: downSaid stays false, so the recheck tries again. With a down said
    // at 10000 and the next at 30000, it becomes due at 70000.
    if (last != m_lastDownSaidMs.end() && now - last->second < FlapWindowMs)
        return;
    line.downSaid = true;
    m_lastDownSaidMs[line.key] = now;
    // Slots count from 1, so 0 leaves none out.
    sayToOthers(line, downText(line.key.second), 0);
}

void OutageNotices::sayToOthers(const Line &line, const QString &text, int except)
{
    const FleetState &state = m_fleet.state();
    for (int s = 1; s <= FleetLimits::SlotCount; ++s) {
        if (s == except || !state.Details.isOnline(s) || state.slot(s).SlotHidden ||
            standsIn(state.slot(s), line.key.first, line.key.second))
            continue;
        m_fleet.SDK(SlotNumber(s)).Say(text);
    }
}

void OutageNotices::timOutage_Timer()
{
    for (Line &line : m_down)
        sayDown(line);
    scheduleRecheck();
}

void OutageNotices::scheduleRecheck()
{
    // Only a down held back waits; it was held back because one was said
    // less than a minute before.
    std::optional<qint64> due;
    for (const Line &line : m_down) {
        if (!m_speak || line.downSaid)
            continue;
        // The look-up throws for a line never said, but a down is held back only when an earlier
        // one is on record. Hence sayDown must run on a new entry before this does.
        const qint64 at = m_lastDownSaidMs.at(line.key) + FlapWindowMs;
        due = due ? std::min(*due, at) : at;
    }
    if (!due) {
        m_timOutage.stop();
        return;
    }
    // A timer that fires early finds the minute not over and comes again.
    m_timOutage.start(int(std::max<qint64>(0, *due - m_fleet.state().Stats.nowMs())));
}
