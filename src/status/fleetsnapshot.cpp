/*
 * Copies what the status page and the metrics show out of the live fleet state into plain values,
 * so that rendering needs no access to the fleet. takeFleetSnapshot walks the slots once, adding a
 * row for each used one and gathering peers by name, then fills in the fleet-wide figures.
 */
#include "fleetsnapshot.h"

#include "fleet/fleetview.h"
#include "tevoversion.h"

#include <QMap>

namespace {

// Status does not count: a slot with text there alone is unused.
bool isUsed(const BotDetails &details, int slot)
{
    for (int column = 1; column <= DetailColumn::Count; ++column)
        if (column != DetailColumn::Status && !details.cell(slot, column).isEmpty())
            return true;
    return false;
}

SlotSnapshot slotSnapshot(const FleetView &fleet, int s)
{
    const FleetState &state = fleet.state();
    const BotDetails &details = state.Details;
    const SlotStats &stats = state.Stats.slot(SlotNumber(s));
    // One reading of the clock serves all the slot's figures, so they describe the same moment.
    const qint64 now = state.Stats.nowMs();
    const QString host = details.cell(s, DetailColumn::Universe);
    const QString port = details.cell(s, DetailColumn::Port);

    SlotSnapshot slot;
    slot.slot = s;
    slot.name = details.cell(s, DetailColumn::BotName);
    slot.world = details.cell(s, DetailColumn::World);
    // Host and port fall back separately: an empty host with port 7000 gives the default host and
    // 7000.
    slot.universe = (host.isEmpty() ? fleet.config().DefaultUniverseHost : host) + u':' +
                    (port.isEmpty() ? DefaultUniversePort : port);
    slot.online = details.isOnline(s);
    slot.hidden = state.slot(s).SlotHidden;
    slot.secondsInState = (now - stats.stateSinceMs) / 1000;
    const AvatarRoster &roster = state.slot(s).Roster;
    // The count covers the whole roster while the names stop at PeopleShown: 250 avatars give a
    // count of 250 and 100 names.
    slot.peopleCount = roster.count();
    for (const auto &[row, avatar] : roster.rows()) {
        if (slot.people.size() >= FleetSnapshot::PeopleShown)
            break;
        slot.people << avatar.Name;
    }
    slot.heardLastMinute = stats.heardLastMinute.lastMinute(now);
    slot.relayedLastMinute = stats.relayedLastMinute.lastMinute(now);
    for (const quint32 count : stats.relayedPerMinute.perMinute(now))
        slot.relayedPerMinute << int(count);
    slot.linesHeard = stats.linesHeard;
    slot.linesRelayed = stats.linesRelayed;
    slot.linesShed = stats.linesShed;
    slot.whispers = stats.whispers;
    slot.reconnects = stats.reconnects;
    // Without a loss lastLossUtc stays unset and the reason empty.
    if (stats.lastLoss) {
        slot.lastLossUtc = stats.lastLoss->atUtc;
        slot.lastLossReason = stats.lastLoss->reason;
    }
    return slot;
}

} // namespace

int FleetSnapshot::onlineCount() const
{
    int count = 0;
    for (const SlotSnapshot &slot : slotRows)
        count += slot.online ? 1 : 0;
    return count;
}

FleetSnapshot takeFleetSnapshot(const FleetView &fleet)
{
    const FleetState &state = fleet.state();
    FleetSnapshot snapshot;
    // Keyed by name: a peer recorded by slots 3 and 7 becomes one entry holding both, and the
    // entries come out sorted by name.
    QMap<QString, QList<int>> peers;
    for (int s = 1; s <= FleetLimits::SlotCount; ++s) {
        if (isUsed(state.Details, s))
            snapshot.slotRows << slotSnapshot(fleet, s);
        // Unused slots are searched too. value() looks without inserting, and the contains test
        // lists a slot once even if two of its records share a name.
        for (const PeerRecord &peer : state.slot(s).Peers.records())
            if (!peer.Name.isEmpty() && !peers.value(peer.Name).contains(s))
                peers[peer.Name] << s;
    }
    for (auto it = peers.cbegin(); it != peers.cend(); ++it)
        snapshot.peers << PeerSnapshot{it.key(), it.value()};
    for (int k = 1; k <= MuteList::Capacity; ++k)
        snapshot.mutedNames += state.Mutes.entry(k).isEmpty() ? 0 : 1;
    snapshot.commands = state.Stats.commands();
    snapshot.pumpLagSeconds = state.Stats.pumpLagSeconds();
    snapshot.outages = state.Stats.outages();
    snapshot.worldsDown = state.Stats.worldsDown();
    snapshot.takenUtc = QDateTime::currentDateTimeUtc();
    snapshot.version = QString::fromLatin1(TevoVersion::Text);
    snapshot.startedUtc = state.Stats.startedUtc();
    snapshot.uptimeSeconds = state.Stats.uptimeMs() / 1000;
    snapshot.zone = QTimeZone::systemTimeZone();
    return snapshot;
}
