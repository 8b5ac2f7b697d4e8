/*
 * Turns a fleet snapshot into one compact JSON object for programs to read. Slots and peers become
 * arrays of objects in the snapshot's order, and the fleet-wide figures stand beside them at the
 * top level. Nothing is computed here beyond converting types.
 */
#include "slotsjson.h"

#include "fleetsnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject slotObject(const SlotSnapshot &slot)
{
    // Every slot gets the same keys: without a loss, "last_loss" is null, not left out, so a
    // reader need not test for it. The running counters go through double, which holds whole
    // numbers exactly up to 2^53.
    return QJsonObject{
        {QStringLiteral("slot"), slot.slot},
        {QStringLiteral("name"), slot.name},
        {QStringLiteral("world"), slot.world},
        {QStringLiteral("universe"), slot.universe},
        {QStringLiteral("status"), slot.online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE")},
        {QStringLiteral("hidden"), slot.hidden},
        {QStringLiteral("seconds_in_state"), slot.secondsInState},
        {QStringLiteral("people"), QJsonArray::fromStringList(slot.people)},
        {QStringLiteral("people_count"), slot.peopleCount},
        {QStringLiteral("heard_last_minute"), slot.heardLastMinute},
        {QStringLiteral("relayed_last_minute"), slot.relayedLastMinute},
        {QStringLiteral("lines_heard"), double(slot.linesHeard)},
        {QStringLiteral("lines_relayed"), double(slot.linesRelayed)},
        {QStringLiteral("lines_shed"), double(slot.linesShed)},
        {QStringLiteral("whispers"), double(slot.whispers)},
        {QStringLiteral("reconnects"), double(slot.reconnects)},
        {QStringLiteral("last_loss"),
         slot.lastLossUtc
             ? QJsonValue(QJsonObject{{QStringLiteral("at"), slot.lastLossUtc->toString(Qt::ISODate)},
                                      {QStringLiteral("reason"), slot.lastLossReason}})
             : QJsonValue(QJsonValue::Null)},
    };
}

} // namespace

QByteArray renderSlotsJson(const FleetSnapshot &snapshot)
{
    // A fleet without slots or peers still gives "slots" and "peers" as empty arrays.
    QJsonArray slotArray;
    for (const SlotSnapshot &slot : snapshot.slotRows)
        slotArray.append(slotObject(slot));
    QJsonArray peers;
    for (const PeerSnapshot &peer : snapshot.peers) {
        // Numbers of the slots that see this peer, matching the "slot" value in the slot objects.
        QJsonArray seenBy;
        for (int slot : peer.seenBy)
            seenBy.append(slot);
        peers.append(QJsonObject{{QStringLiteral("name"), peer.name}, {QStringLiteral("slots"), seenBy}});
    }
    const QJsonObject root{
        {QStringLiteral("slots"), slotArray},
        {QStringLiteral("peers"), peers},
        {QStringLiteral("muted_names"), snapshot.mutedNames},
        {QStringLiteral("event_pump_lag_seconds"), snapshot.pumpLagSeconds},
        {QStringLiteral("outages"), double(snapshot.outages)},
        {QStringLiteral("worlds_down"), QJsonArray::fromStringList(snapshot.worldsDown)},
        {QStringLiteral("at"), snapshot.takenUtc.toString(Qt::ISODate)},
    };
    // QJsonObject keeps its keys sorted, so the output follows the alphabet and not the order
    // written above.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
