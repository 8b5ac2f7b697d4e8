#pragma once

#include "avatars/slotreply.h"
#include "fleet/fleetnumbers.h"

#include <QString>

class FleetActions;
class FleetStats;
class FleetView;
class SlotControls;
class Following;
struct CommandLine;

// Splits a "#" line into its command word and arguments, checks the
// speaker's right against the hearing slot's owner, and carries the command
// out or hands it to the procedure that owns it. Every reply is whispered
// to the speaker through the hearing slot. A command the speaker may not
// use, one missing its argument, and an unknown word get no reply at all.
//
// The commands are one table of rows (word, right, arguments, handler), so
// a command's word, who may use it and what it does are read in one place.
class CommandDispatcher final
{
public:
    // One heard command line, as the handlers see it.
    struct Command
    {
        SessionId session;
        const QString &speaker;
        SlotNumber slot;
        const CommandLine &line;
    };
    using Handler = void (CommandDispatcher::*)(const Command &);

    CommandDispatcher(const FleetView &view, SlotControls &controls, FleetActions &actions, FleetStats &stats,
                      Following &following);

    void dispatch(SessionId session, const QString &text, const QString &speaker, SlotNumber slot);

private:
    struct Row;
    // The row of the command word, or nullptr for a word that is none.
    static const Row *findRow(QStringView word);

    void who(const Command &command);
    void follow(const Command &command);
    void stop(const Command &command);
    void owner(const Command &command);
    void version(const Command &command);
    void mute(const Command &command);
    void unmute(const Command &command);
    void login(const Command &command);
    void logout(const Command &command);
    void ppw(const Command &command);
    void whisperTo(const Command &command);
    void bots(const Command &command);
    void hide(const Command &command);
    void unhide(const Command &command);
    void help(const Command &command);
    void status(const Command &command);
    void recognise(const Command &command);
    void peerWho(const Command &command);

    // The way back to the speaker, through the hearing slot.
    SlotReply replyTo(const Command &command) const;
    void reply(const Command &command, const QString &text) const { replyTo(command).whisper(text); }

    const FleetView &m_view;
    SlotControls &m_slots;
    FleetActions &m_actions;
    FleetStats &m_stats;
    Following &m_following;
};
