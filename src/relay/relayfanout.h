#pragma once

#include "chatlog.h"
#include "echomemory.h"

#include <QString>

class Fleet;

inline constexpr QStringView RelaySeparator = u":      ";

// The one way an ordinary heard line leaves the bot that heard it: it is
// repeated through every other bot of the fleet that does not see the
// speaker, then appended to the chat logs the operator switched on.
class RelayFanout final
{
public:
    explicit RelayFanout(Fleet &fleet) : m_fleet(fleet), m_log(fleet) {}

    // The relay itself happens here, before the logs are written.
    void WriteChatLog(const QString &speaker, const QString &message, int slot, bool emote, qint32 session);

    // What the other bots say: "Name:      text", or "Name waves" for the
    // emote "/me waves".
    static QString relayedText(const QString &speaker, const QString &message, bool emote);

    // True when the slot's bot sees the speaker of a line heard by the
    // hearing slot, so it heard the line itself. Session numbers are unique
    // only within one universe: a bot in another universe whose roster
    // holds the same number is near someone else. Universes are told apart
    // by the address and port each slot's connection reached at login.
    bool seesSpeaker(int slot, int hearingSlot, qint32 session) const;

    bool sameUniverse(int slot, int otherSlot) const;

    ChatLog &chatLog() { return m_log; }
    // What the fan-out said lately, for telling echoes from new lines.
    EchoMemory &echoes() { return m_echoes; }
    const EchoMemory &echoes() const { return m_echoes; }

private:
    Fleet &m_fleet;
    ChatLog m_log;
    EchoMemory m_echoes;
    QString m_relayed;
};
