#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

class FleetView;

// One used slot as the status page shows it. Only what an operator may see
// from anywhere: no privilege password, no citizen number.
struct SlotSnapshot
{
    int slot = 0;
    QString name;
    QString world;
    QString universe; // "host:port"
    bool online = false;
    bool hidden = false;
    qint64 secondsInState = 0;
    QStringList people; // the first PeopleShown names, in roster order
    int peopleCount = 0;
    int heardLastMinute = 0;
    int relayedLastMinute = 0;
    QList<int> relayedPerMinute; // the last hour, oldest minute first
    quint64 linesHeard = 0;
    quint64 linesRelayed = 0;
    quint64 linesShed = 0;
    quint64 whispers = 0;
    quint64 reconnects = 0;
    std::optional<QDateTime> lastLossUtc;
    QString lastLossReason;
};

struct PeerSnapshot
{
    QString name;
    QList<int> seenBy; // the slots whose bot recognised it
};

struct FleetSnapshot
{
    // A page for 50 full rosters would run to megabytes; the count says
    // how many more there are.
    static constexpr int PeopleShown = 100;

    QList<SlotSnapshot> slotRows;
    QList<PeerSnapshot> peers;
    int mutedNames = 0;
    QMap<QString, quint64> commands;
    double pumpLagSeconds = 0;
    // Times a world's phone line went down, and the worlds cut off now.
    quint64 outages = 0;
    QStringList worldsDown;
    QDateTime takenUtc;
    QString version;      // the program's, as the About box gives it
    QDateTime startedUtc; // when the fleet started
    qint64 uptimeSeconds = 0;
    // The zone the page shows times in: the system's, as the logs use.
    QTimeZone zone;

    int onlineCount() const;
};

// A slot is used when any of its details holds text.
FleetSnapshot takeFleetSnapshot(const FleetView &fleet);
