#pragma once

#include "avatarroster.h"
#include "botdetails.h"
#include "fleetlimits.h"
#include "fleetnumbers.h"
#include "fleetstats.h"
#include "peerbots.h"
#include "storage/mutelist.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>

struct FollowWaitEntry
{
    std::optional<int> SecondsLeft; // empty: the entry is free
    QString Name;
};

// Whom a slot's bot follows, and the departures of that avatar it waits out
// before going home. Every part may read it; only Following writes it, so
// the commands, the roster events, the timer and a fresh login all go
// through the one place that keeps its rules.
class FollowState final
{
public:
    using Waits = std::array<FollowWaitEntry, FleetLimits::FollowWaitEntries>;

    bool active() const { return m_active; }
    const QString &target() const { return m_target; }
    const Waits &waits() const { return m_waits; }

private:
    friend class Following;
    // The tests' fixtures set a follow up over a bare state, with no world
    // to ask for one.
    friend struct FollowStateSetter;

    bool m_active = false;
    QString m_target;
    Waits m_waits;
};

// Whether two universe identities (SlotState::UniverseIdentity) may be the
// same universe. Host texts cannot tell "localhost" from "127.0.0.1"; what
// the sockets connected to can. One not known yet ("") counts as the same,
// so a bot is never made to repeat a line to the speaker herself.
inline bool mayBeSameUniverse(const QString &identity, const QString &other)
{
    return identity.isEmpty() || other.isEmpty() || identity == other;
}

// What one slot's bot knows and is doing besides its login details.
struct SlotState
{
    AvatarRoster Roster;
    FollowState Follow;
    bool SlotHidden = false;
    PeerBots Peers;
    // "[" + bot name + "]" from the last login attempt; written only through
    // FleetState::setBracketedBotName, which keeps the index of them.
    QString BracketedBotName;
    // The universe the bot connected to at its login, as resolved address
    // and port; "" while unknown.
    QString UniverseIdentity;
    // The world the bot entered at its login, as the universe was asked
    // for it; "" while offline. The World detail may be edited since.
    QString EnteredWorld;
    bool RemoteLoginPending = false;
    bool ReconnectPending = false;
};

// All fleet state, one instance for the whole run; there are no copies.
// The fleet owns it: the parts above read it through FleetView and change
// one slot's part of it through SlotControls; whom a bot follows only
// Following may change.
struct FleetState
{
    BotDetails Details;
    int CurrentSlot = 1;
    std::array<SlotState, FleetLimits::SlotCount> Slots;

    QString WelcomeMessage;
    bool LoginFailed = false;
    qint32 LastResult = 0;

    MuteList Mutes;
    // MuteList.txt was there but could not be read at start-up: it is never
    // written over, so a change holds in memory only.
    bool MuteFileUnreadable = false;
    FleetStats Stats;

    // The 64-character tip field of the tray icon.
    QString TrayTip;

    SlotState &slot(int slot) { return Slots.at(slot - 1); }
    const SlotState &slot(int slot) const { return Slots.at(slot - 1); }
    SlotState &slot(SlotNumber slot) { return this->slot(slot.value()); }
    const SlotState &slot(SlotNumber slot) const { return this->slot(slot.value()); }

    // Slots online and not hidden: the bots the fleet shows as running.
    int countOnlineBots() const;

    void setBracketedBotName(int slot, const QString &name);
    // True when some slot's BracketedBotName is the name: one look-up for
    // every heard line rather than 50 comparisons.
    bool isOwnBotName(const QString &name) const { return m_ownBotNames.contains(name); }

private:
    // How many slots hold each bracketed name; a slot never logged in holds "".
    QHash<QString, int> m_ownBotNames{{QString(), FleetLimits::SlotCount}};
};
