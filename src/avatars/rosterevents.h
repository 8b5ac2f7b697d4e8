#pragma once

#include "fleet/fleetnumbers.h"
#include "fleet/peerbots.h"

#include <QString>

class FleetView;
class SlotControls;
class Following;

// Keeps each slot's roster in step with the avatars its world control
// reports: greets every arrival, records a new avatar in the lowest free
// row, asks newly seen bots of other fleets whether they are phone bots, and
// forgets departing avatars. Nothing here writes a log or tells the operator.
class RosterEvents final
{
public:
    static inline const QString RecognitionQuery = QStringLiteral("#") + RecognitionWord.toString();

    RosterEvents(const FleetView &view, SlotControls &controls, Following &following)
        : m_view(view), m_slots(controls), m_following(following)
    {}

    void AvatarArrived(SlotNumber slot);
    void AvatarLeft(SlotNumber slot);

private:
    const FleetView &m_view;
    SlotControls &m_slots;
    Following &m_following;
};
