#include "commanddispatcher.h"

#include "commandline.h"
#include "infocommands.h"
#include "mutecommands.h"
#include "peerbotexchange.h"
#include "slotowner.h"

#include "avatars/following.h"
#include "avatars/remotelogin.h"
#include "avatars/whisperandwho.h"
#include "fleet/fleet.h"

CommandDispatcher::CommandDispatcher(Fleet &fleet, Following &following)
    : m_fleet(fleet), m_following(following)
{}

void CommandDispatcher::dispatch(qint32 session, const QString &text, const QString &speaker, int slot)
{
    const CommandLine line = SplitCommandLine(text);
    const QString &word = line.word;
    const QString &first = line.first;
    // Asked only for the owner's commands, each time one is named.
    const auto isOwner = [&] { return IsSlotOwner(m_fleet.state(), speaker, slot); };

    if (word == u"who") {
        SendWhoList(m_fleet, session, slot, false, QString());
        ForwardWhoToPeers(m_fleet, speaker);
    } else if (word == u"follow") {
        if (!first.isEmpty() && isOwner())
            m_following.StartFollowing(session, slot, speaker, first);
    } else if (word == u"stop") {
        if (isOwner())
            stop(session, slot);
    } else if (word == u"owner") {
        owner(session, slot);
    } else if (word == u"version") {
        version(session, slot);
    } else if (word == u"mute") {
        if (!first.isEmpty() && isOwner())
            MuteAvatar(m_fleet, session, slot, speaker, first);
    } else if (word == u"unmute") {
        if (!first.isEmpty() && isOwner())
            UnmuteAvatar(m_fleet, session, slot, speaker, first);
    } else if (word == u"login") {
        if (!first.isEmpty() && isOwner())
            RemoteLogin(m_fleet, session, slot, speaker, first);
    } else if (word == u"logout") {
        if (!first.isEmpty() && isOwner())
            RemoteLogout(m_fleet, session, slot, speaker, first);
    } else if (word == u"ppw") {
        ppw(session, speaker, slot);
    } else if (word == u"whisper") {
        if (!first.isEmpty() && !line.second.isEmpty())
            RelayWhisper(m_fleet, session, slot, speaker, first, line.second);
    } else if (word == u"bots") {
        SendBotList(m_fleet, slot, session);
    } else if (word == u"hide") {
        if (isOwner())
            hide(session, slot);
    } else if (word == u"unhide") {
        if (isOwner())
            unhide(session, slot);
    } else if (word == u"help") {
        SendHelp(m_fleet, slot, speaker, session);
    } else if (word == u"status") {
        if (isOwner())
            SendStatus(m_fleet, slot, speaker, session);
    } else if (word == u"AreYouAStandardTeVoPhoneBot?") {
        // Only a bot may become a peer: a peer's lines are credited to the
        // names they carry.
        if (IsBotName(speaker))
            AddPeerBot(m_fleet.state(), speaker, slot, session);
    } else if (word == u"w") {
        SendWhoList(m_fleet, session, slot, true, first);
    } else {
        return;
    }
    m_fleet.state().Stats.commandHeard(word);
}

void CommandDispatcher::whisper(int slot, qint32 session, const QString &text)
{
    m_fleet.SDK(slot).Whisper(session, text);
}

void CommandDispatcher::stop(qint32 session, int slot)
{
    // The bot stays where it is; waits already armed run out on their own.
    SlotState &slotState = m_fleet.state().slot(slot);
    slotState.FollowActive = false;
    whisper(slot, session, QStringLiteral("No longer following ") + slotState.FollowTarget);
    slotState.FollowTarget.clear();
}

void CommandDispatcher::owner(qint32 session, int slot)
{
    whisper(slot, session,
            QStringLiteral("My owner is ") + m_fleet.state().Details.cell(slot, DetailColumn::CitizenNumber));
}

void CommandDispatcher::version(qint32 session, int slot)
{
    whisper(slot, session,
            QStringLiteral("I am an TeVo PhoneBot, version %1.%2.%3. Made by the TeVo PhoneBot project.")
                .arg(VersionMajor)
                .arg(VersionMinor)
                .arg(VersionRevision));
}

void CommandDispatcher::ppw(qint32 session, const QString &speaker, int slot)
{
    whisper(slot, session, QString::number(LookupCitizenNumber(m_fleet.state(), speaker, slot)));
}

void CommandDispatcher::hide(qint32 session, int slot)
{
    SlotState &slotState = m_fleet.state().slot(slot);
    if (slotState.SlotHidden) {
        whisper(slot, session, QStringLiteral("Failure. Bot is already hidden from network"));
        return;
    }
    whisper(slot, session, QStringLiteral("Bot hidden from network"));
    slotState.SlotHidden = true;
}

void CommandDispatcher::unhide(qint32 session, int slot)
{
    SlotState &slotState = m_fleet.state().slot(slot);
    if (!slotState.SlotHidden) {
        whisper(slot, session, QStringLiteral("Failure. Bot was never hidden from network"));
        return;
    }
    whisper(slot, session, QStringLiteral("Bot no longer hidden from network"));
    slotState.SlotHidden = false;
}
