#pragma once

#include "chatlog.h"
#include "echomemory.h"
#include "shednotices.h"
#include "speakershares.h"

#include "fleet/fleetnumbers.h"

#include <QString>
#include <QTimer>

class FleetStats;
class FleetView;
class OperatorNotifier;
class SlotControls;

// The one way an ordinary heard line leaves the bot that heard it: it is
// repeated through every other bot of the fleet that does not see the
// speaker, then appended to the chat logs the operator switched on.
//
// A bot whose universe takes its lines slower than they come drops the
// lines of speakers beyond a person's chat rate (SpeakerShares) rather
// than fall behind or be cut off; everyone else's, like every reply,
// keeps its place. What each slot dropped is counted and told to the
// operator at most once a minute per slot.
class RelayFanout final
{
public:
    RelayFanout(const FleetView &view, SlotControls &controls, FleetStats &stats, OperatorNotifier &notifier);

    // The relay itself happens here, before the logs are written.
    void WriteChatLog(const QString &speaker, const QString &message, SlotNumber slot, bool emote,
                      SessionId session);

    // True when the slot's bot sees the speaker of a line heard by the
    // hearing slot, so it heard the line itself. Session numbers are unique
    // only within one universe: a bot in another universe whose roster
    // holds the same number is near someone else. Universes are told apart
    // by the address and port each slot's connection reached at login.
    bool seesSpeaker(SlotNumber slot, SlotNumber hearingSlot, SessionId session) const;

    bool sameUniverse(SlotNumber slot, SlotNumber otherSlot) const;

    // True while the slot's bot, in the hearing slot's world, holds the
    // speaker's arrival among the events it has not raised yet: its roster
    // then lacks her, though the bot stands near her and heard the line.
    bool mayBeNearSpeaker(SlotNumber slot, SlotNumber hearingSlot, SessionId session) const;

    ChatLog &chatLog() { return m_log; }
    // What the fan-out said lately, for telling echoes from new lines.
    EchoMemory &echoes() { return m_echoes; }
    const EchoMemory &echoes() const { return m_echoes; }

private:
    void countShed(SlotNumber slot, qint64 nowMs);
    void scheduleShedNotices(qint64 nowMs);
    void tellShedding();

    const FleetView &m_view;
    SlotControls &m_slots;
    FleetStats &m_stats;
    OperatorNotifier &m_notifier;
    ChatLog m_log;
    EchoMemory m_echoes;
    QString m_relayed;
    SpeakerShares m_shares;
    ShedNotices m_shedNotices;
    QTimer m_shedNoticeTimer;
};
