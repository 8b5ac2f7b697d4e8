/*
 * Adds and removes names in the mute list that the whole fleet shares, saves it and whispers the
 * outcome to the speaker. Both commands change the list in memory first and then store it. A
 * failed save is reported to the operator, while the speaker still hears of success, since the
 * change holds until the program closes.
 */
#include "mutecommands.h"

#include "fleet/fleet.h"
#include "fleet/operatornotifier.h"
#include "storage/mutelistfile.h"

namespace {
// "#mute_me" means the speaker. The comparison is exact, so "Me" is taken as a name.
QString muteTarget(const QString &speaker, const QString &target)
{
    return target == u"me" ? speaker : target;
}
} // namespace

bool StoreMuteList(Fleet &fleet)
{
    const QString path = fleet.dataPath(MuteListFileName);
    // The file's contents may never have reached memory, so saving now could replace them with a
    // shorter list.
    if (fleet.state().MuteFileUnreadable) {
        fleet.notifier().showMessage(QStringLiteral("The mute list was not saved to ") + path +
                                     QStringLiteral(", which could not be read at start-up and is not "
                                                    "written over. The change holds until the program "
                                                    "is closed."));
        return false;
    }
    const TextFile::Write written = MuteListFile::SaveMuteList(fleet.state().Mutes, path);
    if (!written.ok) {
        fleet.notifier().showMessage(QStringLiteral("The mute list could not be saved to ") + path +
                                     QStringLiteral(" (") + written.reason +
                                     QStringLiteral("). The change holds until the program is closed."));
        return false;
    }
    // Reading the file back keeps the list in memory equal to what the next start will load.
    MuteListFile::LoadMuteList(fleet.state().Mutes, path);
    return true;
}

void MuteAvatar(Fleet &fleet, SessionId session, SlotNumber slot, const QString &speaker,
                const QString &target)
{
    const QString name = muteTarget(speaker, target);
    // A name that would come back from the file changed would not be
    // muted after the reload, so saying it was would be untrue.
    if (!MuteListFile::canHold(name)) {
        fleet.SDK(slot).Whisper(session.value(), QStringLiteral("Failure. Unable to mute ") + name);
        return;
    }
    if (!fleet.state().Mutes.add(name)) {
        fleet.SDK(slot).Whisper(session.value(), QStringLiteral("Failure. You can only mute 100 people."));
        return;
    }
    StoreMuteList(fleet);
    fleet.SDK(slot).Whisper(session.value(), QStringLiteral("Successfully muted ") + name);
}

void UnmuteAvatar(Fleet &fleet, SessionId session, SlotNumber slot, const QString &speaker,
                  const QString &target)
{
    const QString name = muteTarget(speaker, target);
    // When no name was removed, the file is left untouched.
    if (!fleet.state().Mutes.removeName(name)) {
        fleet.SDK(slot).Whisper(session.value(), QStringLiteral("Failure. Unable to locate ") + name);
        return;
    }
    StoreMuteList(fleet);
    // "Succesfully" is the text people have always been sent.
    fleet.SDK(slot).Whisper(session.value(), QStringLiteral("Succesfully unmuted ") + name);
}
