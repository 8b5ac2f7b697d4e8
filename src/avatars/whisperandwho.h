#pragma once

#include "slotreply.h"

#include "fleet/fleetnumbers.h"

#include <QString>
#include <QStringList>

class FleetStats;
class FleetView;
class SlotControls;

// Cross-bot whisper: delivers the RelayedWhisperTexts to the target through
// the first slot whose bot sees it. A muted sender, or a target no bot
// sees, is told so through the hearing slot instead.
void RelayWhisper(const FleetView &view, SlotControls &controls, FleetStats &stats, SessionId session,
                  SlotNumber slot, const QString &sender, const QString &target, const QString &message);

// "sender:       message"; a text over 255 characters is followed by
// continuations carrying the message's tail, each again prefixed with the
// sender's name.
QStringList RelayedWhisperTexts(const QString &sender, const QString &message);

// One "At Bot(Place), I see: Ann, Bob, " report per online, visible slot that
// sees anyone, whispered through the hearing slot. For a peer fleet's bot
// each report is a "#whisper_" command addressed to the avatar who asked.
void SendWhoList(const SlotReply &reply, bool peerReply, const QString &requestedFor);
