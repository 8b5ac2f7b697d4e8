#include "mutecommands.h"

#include "fleet/fleetactions.h"
#include "fleet/slotcontrols.h"
#include "storage/mutelist.h"
#include "storage/mutelistfile.h"
#include "world/worldcontrol.h"

namespace {
QString muteTarget(const QString &speaker, const QString &target)
{
    return target == u"me" ? speaker : target;
}
} // namespace

void MuteAvatar(FleetActions &actions, SlotControls &controls, SessionId session, SlotNumber slot,
                const QString &speaker, const QString &target)
{
    const QString name = muteTarget(speaker, target);
    // A name that would come back from the file changed would not be
    // muted after the reload, so saying it was would be untrue.
    if (!MuteListFile::canHold(name)) {
        controls.SDK(slot).Whisper(session.value(), QStringLiteral("Failure. Unable to mute ") + name);
        return;
    }
    if (!actions.mutes().add(name)) {
        controls.SDK(slot).Whisper(session.value(), QStringLiteral("Failure. You can only mute 100 people."));
        return;
    }
    actions.saveMuteList();
    controls.SDK(slot).Whisper(session.value(), QStringLiteral("Successfully muted ") + name);
}

void UnmuteAvatar(FleetActions &actions, SlotControls &controls, SessionId session, SlotNumber slot,
                  const QString &speaker, const QString &target)
{
    const QString name = muteTarget(speaker, target);
    if (!actions.mutes().removeName(name)) {
        controls.SDK(slot).Whisper(session.value(), QStringLiteral("Failure. Unable to locate ") + name);
        return;
    }
    actions.saveMuteList();
    // "Succesfully" is the text people have always been sent.
    controls.SDK(slot).Whisper(session.value(), QStringLiteral("Succesfully unmuted ") + name);
}
