#include "following.h"

#include "followgeometry.h"
#include "namelookups.h"

#include "fleet/fleetactions.h"
#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "world/worldattributes.h"
#include "world/worldcontrol.h"

namespace {
constexpr int WaitSeconds = 10;
} // namespace

Following::Following(const FleetView &view, SlotControls &controls, FleetActions &actions, QObject *parent)
    : QObject(parent), m_view(view), m_slots(controls), m_actions(actions)
{
    m_timFollow.setInterval(FollowTickMs);
    connect(&m_timFollow, &QTimer::timeout, this, &Following::timFollow_Timer);
}

void Following::StartFollowing(SessionId session, SlotNumber slot, const QString &requester,
                               const QString &target)
{
    const QString name = target == u"me" ? requester : target;
    FollowState &follow = m_slots.slotState(slot).Follow;
    follow.m_active = true;
    follow.m_target = name;
    m_slots.SDK(slot).Whisper(session.value(), QStringLiteral("Following ") + name);
}

void Following::StopFollowing(SessionId session, SlotNumber slot)
{
    // Waits already armed run out on their own.
    FollowState &follow = m_slots.slotState(slot).Follow;
    follow.m_active = false;
    m_slots.SDK(slot).Whisper(session.value(), QStringLiteral("No longer following ") + follow.m_target);
    follow.m_target.clear();
}

void Following::AvatarChanged(SlotNumber slot)
{
    WorldControl &sdk = m_slots.SDK(slot);
    const SlotState &slotState = m_view.state().slot(slot);
    const QString name = sdk.GetStringAttribute(WorldAttribute::AvatarName);
    if (!slotState.Follow.active() || name != slotState.Follow.target())
        return;

    const qint32 heading = sdk.GetIntAttribute(WorldAttribute::AvatarYaw);
    const qint32 westEast = sdk.GetIntAttribute(WorldAttribute::AvatarX);
    const qint32 northSouth = sdk.GetIntAttribute(WorldAttribute::AvatarZ);
    const qint32 altitude = sdk.GetIntAttribute(WorldAttribute::AvatarY);
    const FollowPosition at = followPosition(westEast, altitude, northSouth, heading);

    sdk.SetIntAttribute(WorldAttribute::MyX, at.westEast);
    sdk.SetIntAttribute(WorldAttribute::MyZ, at.northSouth);
    sdk.SetIntAttribute(WorldAttribute::MyY, at.altitude);
    sdk.SetIntAttribute(WorldAttribute::MyYaw, at.heading);
    sdk.UpdateState();
}

void Following::ArmFollowWait(SlotNumber slot, const QString &name)
{
    // An empty name is no avatar; armed, it would match the empty target of
    // a bot that follows no one and send that bot home.
    if (name.isEmpty())
        return;
    for (FollowWaitEntry &entry : m_slots.slotState(slot).Follow.m_waits) {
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
        for (FollowWaitEntry &entry : m_slots.slotState(slot).Follow.m_waits) {
            if (!entry.SecondsLeft)
                continue;
            if (--*entry.SecondsLeft > 0)
                continue;
            const QString name = entry.Name;
            entry.SecondsLeft.reset();
            entry.Name.clear();
            if (name == m_view.state().slot(slot).Follow.target() && !IsInRoster(m_view.state(), name, slot))
                returnHome(slot);
        }
    }
}

void Following::returnHome(SlotNumber slot)
{
    endFollow(slot);
    m_actions.returnToCoordinates(slot);
}

void Following::SlotStartedOver(SlotNumber slot)
{
    endFollow(slot);
}

void Following::endFollow(SlotNumber slot)
{
    FollowState &follow = m_slots.slotState(slot).Follow;
    follow.m_active = false;
    follow.m_target.clear();
}

void Following::startTimer()
{
    m_timFollow.start();
}
