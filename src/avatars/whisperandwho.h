#pragma once

#include "fleet/fleetnumbers.h"

#include <QString>

class Fleet;

// Cross-bot whisper: delivers "sender:       message" to the target through
// the first slot whose bot sees it. A text over 255 characters is followed
// by continuations carrying the message's tail, each again prefixed with
// the sender's name.
void RelayWhisper(Fleet &fleet, SessionId session, SlotNumber slot, const QString &sender,
                  const QString &target, const QString &message);

// One "At Bot(Place), I see: Ann, Bob, " report per online, visible slot that
// sees anyone, whispered through the hearing slot. For a peer fleet's bot
// each report is a "#whisper_" command addressed to the avatar who asked.
void SendWhoList(Fleet &fleet, SessionId session, SlotNumber slot, bool peerReply,
                 const QString &requestedFor);
