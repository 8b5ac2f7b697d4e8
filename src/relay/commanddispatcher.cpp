#include "commanddispatcher.h"

#include "commandline.h"
#include "private/infocommands.h"
#include "private/mutecommands.h"
#include "private/peerbotexchange.h"
#include "private/slotowner.h"

#include "avatars/following.h"
#include "avatars/remotelogin.h"
#include "avatars/whisperandwho.h"
#include "fleet/fleetstats.h"
#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "tevoversion.h"

#include <algorithm>
#include <array>

namespace {

enum class Right {
    Anyone,
    Owner, // IsSlotOwner (speaker, hearing slot)
    Bot,   // a speaker the world shows as a bot
};

enum class Arguments { None, First, FirstAndSecond };

// An empty argument counts as missing, so "#mute" and "#mute_" both fail for First, and
// "#whisper_Cleo" fails for FirstAndSecond because it has no message.
bool hasArguments(Arguments needed, const CommandLine &line)
{
    switch (needed) {
    case Arguments::None: return true;
    case Arguments::First: return !line.first.isEmpty();
    case Arguments::FirstAndSecond: return !line.first.isEmpty() && !line.second.isEmpty();
    }
    // Each enumerator returns above; a value outside them runs no command.
    return false;
}

} // namespace

// The word is a view and copies nothing, so it must refer to text that lives as long as the table,
// as string literals do.
struct CommandDispatcher::Row
{
    QStringView word;
    Right right;
    Arguments arguments;
    Handler handler;
};

// The array size must equal the number of rows. A spare row would have an empty word, which
// matches a bare "#", and a null handler to call.
const CommandDispatcher::Row *CommandDispatcher::findRow(QStringView word)
{
    using D = CommandDispatcher;
    // The command words, compared exactly. No two rows share a word, so at
    // most one command runs per line.
    static constexpr std::array<Row, 18> Commands{{
        {u"who", Right::Anyone, Arguments::None, &D::who},
        {u"follow", Right::Owner, Arguments::First, &D::follow},
        {u"stop", Right::Owner, Arguments::None, &D::stop},
        {u"owner", Right::Anyone, Arguments::None, &D::owner},
        {u"version", Right::Anyone, Arguments::None, &D::version},
        {u"mute", Right::Owner, Arguments::First, &D::mute},
        {u"unmute", Right::Owner, Arguments::First, &D::unmute},
        {u"login", Right::Owner, Arguments::First, &D::login},
        {u"logout", Right::Owner, Arguments::First, &D::logout},
        {u"ppw", Right::Anyone, Arguments::None, &D::ppw},
        {u"whisper", Right::Anyone, Arguments::FirstAndSecond, &D::whisperTo},
        {u"bots", Right::Anyone, Arguments::None, &D::bots},
        {u"hide", Right::Owner, Arguments::None, &D::hide},
        {u"unhide", Right::Owner, Arguments::None, &D::unhide},
        {u"help", Right::Anyone, Arguments::None, &D::help},
        {u"status", Right::Owner, Arguments::None, &D::status},
        // The bot-recognition exchange with other fleets.
        {RecognitionWord, Right::Bot, Arguments::None, &D::recognise},
        {u"w", Right::Anyone, Arguments::None, &D::peerWho},
    }};
    const auto *const row =
        std::find_if(Commands.begin(), Commands.end(), [&](const Row &r) { return r.word == word; });
    // The row lives in the static table, so the pointer stays valid after the return.
    return row == Commands.end() ? nullptr : &*row;
}

CommandDispatcher::CommandDispatcher(const FleetView &view, SlotControls &controls, FleetActions &actions,
                                     FleetStats &stats, Following &following)
    : m_view(view), m_slots(controls), m_actions(actions), m_stats(stats), m_following(following)
{}

void CommandDispatcher::dispatch(SessionId session, const QString &text, const QString &speaker,
                                 SlotNumber slot)
{
    const CommandLine line = SplitCommandLine(text);
    const Row *row = findRow(line.word);
    if (!row)
        return;

    // The owner is looked up only once the arguments are there.
    const bool allowed = hasArguments(row->arguments, line) &&
                         (row->right == Right::Anyone ||
                          (row->right == Right::Owner && IsSlotOwner(m_view.state(), speaker, slot)) ||
                          (row->right == Right::Bot && IsBotName(speaker)));
    if (allowed)
        (this->*row->handler)(Command{session, speaker, slot, line});
    m_stats.commandHeard(line.word);
}

SlotReply CommandDispatcher::replyTo(const Command &command) const
{
    return SlotReply::through(m_view, m_slots, command.slot, command.session);
}

void CommandDispatcher::who(const Command &command)
{
    SendWhoList(replyTo(command), false, QString());
    ForwardWhoToPeers(m_view, m_slots, command.speaker);
}

void CommandDispatcher::follow(const Command &command)
{
    // The row asks for a first argument, so the name is never empty here.
    m_following.StartFollowing(command.session, command.slot, command.speaker, command.line.first);
}

void CommandDispatcher::stop(const Command &command)
{
    m_following.StopFollowing(command.session, command.slot);
}

void CommandDispatcher::owner(const Command &command)
{
    reply(command, QStringLiteral("My owner is ") +
                       m_view.state().Details.cell(command.slot, DetailColumn::CitizenNumber));
}

void CommandDispatcher::version(const Command &command)
{
    reply(command,
          QStringLiteral("I am an TeVo PhoneBot, version %1.%2.%3. Made by the TeVo PhoneBot project.")
              .arg(TevoVersion::Major)
              .arg(TevoVersion::Minor)
              .arg(TevoVersion::Patch));
}

void CommandDispatcher::mute(const Command &command)
{
    MuteAvatar(m_actions, m_slots, command.session, command.slot, command.speaker, command.line.first);
}

void CommandDispatcher::unmute(const Command &command)
{
    UnmuteAvatar(m_actions, m_slots, command.session, command.slot, command.speaker, command.line.first);
}

void CommandDispatcher::login(const Command &command)
{
    RemoteLogin(m_view, m_slots, m_actions, command.session, command.slot, command.speaker,
                command.line.first);
}

void CommandDispatcher::logout(const Command &command)
{
    RemoteLogout(m_view, m_slots, m_actions, command.session, command.slot, command.speaker,
                 command.line.first);
}

void CommandDispatcher::ppw(const Command &command)
{
    reply(command, QString::number(LookupCitizenNumber(m_view.state(), command.speaker, command.slot)));
}

void CommandDispatcher::whisperTo(const Command &command)
{
    RelayWhisper(m_view, m_slots, m_stats, command.session, command.slot, command.speaker, command.line.first,
                 command.line.second);
}

void CommandDispatcher::bots(const Command &command)
{
    SendBotList(replyTo(command));
}

void CommandDispatcher::hide(const Command &command)
{
    SlotState &slotState = m_slots.slotState(command.slot);
    if (slotState.SlotHidden) {
        reply(command, QStringLiteral("Failure. Bot is already hidden from network"));
        return;
    }
    reply(command, QStringLiteral("Bot hidden from network"));
    slotState.SlotHidden = true;
}

void CommandDispatcher::unhide(const Command &command)
{
    SlotState &slotState = m_slots.slotState(command.slot);
    if (!slotState.SlotHidden) {
        reply(command, QStringLiteral("Failure. Bot was never hidden from network"));
        return;
    }
    reply(command, QStringLiteral("Bot no longer hidden from network"));
    slotState.SlotHidden = false;
}

void CommandDispatcher::help(const Command &command)
{
    // The row lets anyone in; SendHelp itself uses the speaker's name to decide how many lines to
    // send.
    SendHelp(replyTo(command), command.speaker);
}

void CommandDispatcher::status(const Command &command)
{
    SendStatus(replyTo(command), command.speaker);
}

void CommandDispatcher::recognise(const Command &command)
{
    // Only a bot may become a peer: a peer's lines are credited to the names
    // they carry.
    AddPeerBot(m_slots, command.speaker, command.slot, command.session);
}

void CommandDispatcher::peerWho(const Command &command)
{
    // The row asks for no argument, so "#w" passes an empty string and "#w_Cleo" passes "Cleo".
    SendWhoList(replyTo(command), true, command.line.first);
}
