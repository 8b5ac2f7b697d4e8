/*
 * Keeps a bot behind a named avatar by setting the bot's position again at each change event of
 * that avatar, and sends it home when the avatar stays away. A departure arms a countdown in the
 * slot's FollowWait, and a single timer counts down the entries of all slots, so startTimer must
 * have been called for any wait to end. The follow state itself sits in the fleet's slot state.
 */
#include "following.h"

#include "followgeometry.h"
#include "namelookups.h"

#include "fleet/fleet.h"
#include "world/worldattributes.h"

namespace {
constexpr int WaitSeconds = 10;
} // namespace

Following::Following(Fleet &fleet, QObject *parent) : QObject(parent), m_fleet(fleet)
{
    m_timFollow.setInterval(FollowTickMs);
    connect(&m_timFollow, &QTimer::timeout, this, &Following::timFollow_Timer);
}

void Following::StartFollowing(SessionId session, SlotNumber slot, const QString &requester,
                               const QString &target)
{
    const QString name = target == u"me" ? requester : target;
    SlotState &slotState = m_fleet.state().slot(slot);
    // A new target simply replaces the old one. A wait still running for the old name ends without
    // effect, because the name is compared when it runs out.
    slotState.FollowActive = true;
    slotState.FollowTarget = name;
    m_fleet.SDK(slot).Whisper(session.value(), QStringLiteral("Following ") + name);
}

void Following::StopFollowing(SessionId session, SlotNumber slot)
{
    // Waits already armed run out on their own.
    SlotState &slotState = m_fleet.state().slot(slot);
    slotState.FollowActive = false;
    // The whisper needs the name, so the target is cleared only afterwards.
    m_fleet.SDK(slot).Whisper(session.value(),
                              QStringLiteral("No longer following ") + slotState.FollowTarget);
    slotState.FollowTarget.clear();
}

void Following::AvatarChanged(SlotNumber slot)
{
    WorldControl &sdk = m_fleet.SDK(slot);
    const SlotState &slotState = m_fleet.state().slot(slot);
    const QString name = sdk.GetStringAttribute(WorldAttribute::AvatarName);
    if (!slotState.FollowActive || name != slotState.FollowTarget)
        return;

    const qint32 heading = sdk.GetIntAttribute(WorldAttribute::AvatarYaw);
    const qint32 westEast = sdk.GetIntAttribute(WorldAttribute::AvatarX);
    const qint32 northSouth = sdk.GetIntAttribute(WorldAttribute::AvatarZ);
    const qint32 altitude = sdk.GetIntAttribute(WorldAttribute::AvatarY);
    // With heading 900, a quarter turn, an avatar at westEast 1000 puts the bot at 800 with
    // northSouth unchanged.
    const FollowPosition at = followPosition(westEast, altitude, northSouth, heading);

    sdk.SetIntAttribute(WorldAttribute::MyX, at.westEast);
    sdk.SetIntAttribute(WorldAttribute::MyZ, at.northSouth);
    sdk.SetIntAttribute(WorldAttribute::MyY, at.altitude);
    sdk.SetIntAttribute(WorldAttribute::MyYaw, at.heading);
    // Comes after all four attributes are set, so one update carries the whole position.
    sdk.UpdateState();
}

void Following::ArmFollowWait(SlotNumber slot, const QString &name)
{
    // An empty name is no avatar; armed, it would match the empty target of
    // a bot that follows no one and send that bot home.
    if (name.isEmpty())
        return;
    // Takes the first free entry. If none is free, the departure is not timed and the bot keeps
    // its target.
    for (FollowWaitEntry &entry : m_fleet.state().slot(slot).FollowWait) {
        if (!entry.SecondsLeft) {
            entry.SecondsLeft = WaitSeconds;
            entry.Name = name;
            return;
        }
    }
}

void Following::timFollow_Timer()
{
    for (int number = 1; number <= FleetLimits::SlotCount; ++number) {
        const SlotNumber slot(number);
        for (FollowWaitEntry &entry : m_fleet.state().slot(slot).FollowWait) {
            if (!entry.SecondsLeft)
                continue;
            // Armed at 10, an entry runs out on the tenth tick, 9 to 10 seconds later depending on
            // where in a tick it was armed.
            if (--*entry.SecondsLeft > 0)
                continue;
            // Copied first because the entry is freed before the name is compared.
            const QString name = entry.Name;
            entry.SecondsLeft.reset();
            entry.Name.clear();
            // An avatar that has come back is in the roster again, so its old wait must not send
            // the bot home.
            if (name == m_fleet.state().slot(slot).FollowTarget && !IsInRoster(m_fleet.state(), name, slot))
                returnHome(slot);
        }
    }
}

void Following::returnHome(SlotNumber slot)
{
    FleetState &state = m_fleet.state();
    state.slot(slot).FollowActive = false;
    state.slot(slot).FollowTarget.clear();
    // ParseCoordinates takes no slot, so this slot is selected first. The selection is not put
    // back afterwards.
    m_fleet.SelectSlot(slot.value());
    m_fleet.ParseCoordinates();

    // A refused text has logged the slot out; what it left is sent anyway.
    m_fleet.SetCoordinateAttributes(slot.value());
    m_fleet.SDK(slot).UpdateState();
    m_fleet.ClearCoordinates();
}

void Following::startTimer()
{
    m_timFollow.start();
}
