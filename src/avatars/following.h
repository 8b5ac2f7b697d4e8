#pragma once

#include "fleet/fleetnumbers.h"

#include <QObject>
#include <QString>
#include <QTimer>

class FleetActions;
class FleetView;
class SlotControls;

// A bot keeping 200 units behind an avatar of its world, and going home when
// the avatar stays out of view for 10 seconds. The one owner of the follow
// state (SlotState::Follow, which only this class may write): commands,
// roster events, the timer and a fresh login change it through these
// operations.
class Following final : public QObject
{
    Q_OBJECT

public:
    static constexpr int FollowTickMs = 1000;

    Following(const FleetView &view, SlotControls &controls, FleetActions &actions,
              QObject *parent = nullptr);

    void StartFollowing(SessionId session, SlotNumber slot, const QString &requester, const QString &target);
    // "#stop": the bot stays where it is, and says whom it no longer
    // follows (nobody's name when it followed no one).
    void StopFollowing(SessionId session, SlotNumber slot);
    // The AvatarChanged event of a slot.
    void AvatarChanged(SlotNumber slot);
    // A departing avatar that the slot follows.
    void ArmFollowWait(SlotNumber slot, const QString &name);
    // The slot's bot logged in afresh or out: it follows no one. Waits
    // already armed run out on their own.
    void SlotStartedOver(SlotNumber slot);
    void timFollow_Timer();

    void startTimer();

private:
    void returnHome(SlotNumber slot);
    void endFollow(SlotNumber slot);

    const FleetView &m_view;
    SlotControls &m_slots;
    FleetActions &m_actions;
    QTimer m_timFollow;
};
