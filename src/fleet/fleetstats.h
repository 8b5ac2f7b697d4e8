#pragma once

#include "fleetlimits.h"
#include "fleetnumbers.h"
#include "minutecounter.h"
#include "minutehistory.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class BotDetails;

struct ConnectionLoss
{
    qint64 atMs = 0; // on the stats clock
    QDateTime atUtc;
    QString reason;
};

// What one slot's bot has done since the program started.
struct SlotStats
{
    quint64 linesHeard = 0;
    quint64 linesRelayed = 0;
    // Relayed lines this slot's bot did not say: its universe took them
    // slower than they came.
    quint64 linesShed = 0;
    quint64 whispers = 0;
    quint64 reconnects = 0;
    MinuteCounter heardLastMinute;
    MinuteCounter relayedLastMinute;
    MinuteHistory relayedPerMinute; // the last hour
    bool online = false;
    qint64 stateSinceMs = 0; // on the stats clock
    std::optional<ConnectionLoss> lastLoss;
};

// The fleet's counters for operators: the relay, the commands and the event
// pump count into it at single points, and the status page reads it. Only
// counts, times and the names of worlds are kept; never a person's name or a
// line.
class FleetStats final
{
public:
    // Milliseconds on a monotonic clock; tests set their own.
    using Clock = std::function<qint64()>;

    FleetStats();
    void setClock(Clock clock);
    qint64 nowMs() const { return m_clock ? m_clock() : m_started.elapsed(); }

    void lineHeard(SlotNumber slot);
    void lineRelayed(SlotNumber slot);
    void lineShed(SlotNumber slot);
    void whisperRelayed(SlotNumber slot);
    void reconnectAttempted(SlotNumber slot);
    void connectionLost(SlotNumber slot, const QString &reason);
    // The phone line to a world went down (its bots lost their connection)
    // or came up again; each line down is one outage.
    void lineDown(const QString &world);
    void lineUp(const QString &world);
    // Counts a command word the dispatcher knows; callers pass only those,
    // so the table stays as small as the command set.
    void commandHeard(const QString &word);
    // Called at each tick of the event pump: how late it came is the lag.
    void pumpTicked(int intervalMs);
    // Notes when each slot went ONLINE or OFFLINE; called whenever the
    // panel is shown, which follows every status change.
    void noteStatuses(const BotDetails &details);

    // When the fleet started, and how long ago on the stats clock.
    const QDateTime &startedUtc() const { return m_startedUtc; }
    qint64 uptimeMs() const { return nowMs() - m_startMs; }

    const SlotStats &slot(SlotNumber slot) const { return m_slots.at(slot.value() - 1); }
    const QMap<QString, quint64> &commands() const { return m_commands; }
    double pumpLagSeconds() const { return m_pumpLagMs / 1000.0; }
    quint64 pumpTicks() const { return m_pumpTicks; }
    quint64 outages() const { return m_outages; }
    // The worlds whose line is down now, in the order they went down.
    const QStringList &worldsDown() const { return m_worldsDown; }

private:
    SlotStats &at(SlotNumber slot) { return m_slots.at(slot.value() - 1); }

    QElapsedTimer m_started;
    QDateTime m_startedUtc = QDateTime::currentDateTimeUtc();
    Clock m_clock;        // empty: time since the start
    qint64 m_startMs = 0; // on the stats clock
    std::array<SlotStats, FleetLimits::SlotCount> m_slots;
    QMap<QString, quint64> m_commands;
    std::optional<qint64> m_lastPumpMs;
    qint64 m_pumpLagMs = 0;
    quint64 m_pumpTicks = 0;
    quint64 m_outages = 0;
    QStringList m_worldsDown;
};
