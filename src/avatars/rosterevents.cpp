#include "rosterevents.h"

#include "following.h"
#include "namelookups.h"

#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "world/worldattributes.h"
#include "world/worldcontrol.h"

void RosterEvents::AvatarArrived(SlotNumber slot)
{
    WorldControl &sdk = m_slots.SDK(slot);
    const FleetState &state = m_view.state();

    const qint32 session = sdk.GetIntAttribute(WorldAttribute::AvatarSession);
    // Every arrival is greeted, before the roster is asked: avatars already
    // recorded and bots too.
    if (!state.WelcomeMessage.isEmpty())
        sdk.Whisper(session, state.WelcomeMessage);

    const QString name = sdk.GetStringAttribute(WorldAttribute::AvatarName);
    AvatarRoster &roster = m_slots.slotState(slot).Roster;
    if (roster.containsName(name))
        return; // the row keeps the citizen number and session first recorded
    const qint32 citizen = sdk.GetIntAttribute(WorldAttribute::AvatarPrivilege);
    if (roster.insert(name, citizen, session) == 0)
        return; // a full roster (or a nameless avatar) records and asks nothing

    if (name.startsWith(u'[') && !IsOwnBotName(state, name))
        sdk.Whisper(session, RecognitionQuery);
}

void RosterEvents::AvatarLeft(SlotNumber slot)
{
    const QString name = m_slots.SDK(slot).GetStringAttribute(WorldAttribute::AvatarName);
    SlotState &slotState = m_slots.slotState(slot);

    // Names are unique within a roster, so at most one row goes.
    if (slotState.Roster.containsName(name)) {
        if (slotState.Follow.target() == name)
            m_following.ArmFollowWait(slot, name);
        slotState.Roster.remove(name);
    }
    slotState.Peers.removeName(name);
}
