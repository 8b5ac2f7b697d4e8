#include "infocommands.h"

#include "slotowner.h"

#include "fleet/fleetstate.h"
#include "world/chattext.h"

namespace {
constexpr qsizetype WhisperStep = MaxChatText;

// Lines 2 to 6 carry an en dash, the rest a hyphen-minus, as people have
// always read them.
const QString HelpLines[] = {
    QStringLiteral("List of commands:"),
    QStringLiteral("#who \u2013 Lists all the avatars currently on the network and what bot they are at."),
    QStringLiteral("#owner \u2013 Responds with the CitNumber of the owner"),
    QStringLiteral("#version \u2013 Responds with the bot's version"),
    QStringLiteral("#bots \u2013 Responds with a list of all the bots on the network"),
    QStringLiteral("#ppw \u2013 Responds with the CitNumber of the user's privilege"),
    QStringLiteral(
        "#whisper_AVATARNAME_MESSAGE - Allows user to whisper directly to another person on the network "
        "(AVATARNAME is case sensitive, and message cannot contain '_')"),
    QStringLiteral("List of commands specific to owner only:"),
    QStringLiteral(
        "#follow_AVATARNAME - Bot begins to follow AVATARNAME. (If target should teleport, they have 10 "
        "seconds before the bot goes back to its original location.)"),
    QStringLiteral("#stop - Bot stops following and stays in the current location it is in"),
    QStringLiteral(
        "#mute_AVATARNAME - Adds the target to the Mute List. If on the Mute List, that user's chat will "
        "not be broadcast and cannot whisper via bot"),
    QStringLiteral("#unmute_AVATARNAME - Removes target from the Mute List"),
    QStringLiteral("#login_SLOTNUMBER - Allows owner to login bots from in-world"),
    QStringLiteral("#logout_SLOTNUMBER - Allows for owner to logout bots from in-world"),
    QStringLiteral(
        "#hide - Hides the bot from the network and does not broadcast chat spoken in its range, but "
        "broadcasts chat from other bots"),
    QStringLiteral(
        "#unhide - The bot is no longer hidden from the network and all messages will be broadcasted "
        "both ways"),
    QStringLiteral(
        "#status - The bot will report with number of bots running, people on the network, who it is "
        "following, if it is hidden and who its owner is."),
};
constexpr int PublicHelpLines = 7;
} // namespace

void WhisperStepped(const SlotReply &reply, const QString &text)
{
    QString remainder = text;
    reply.whisper(remainder);
    while (remainder.size() > WhisperStep) {
        remainder = remainder.right(remainder.size() - WhisperStep);
        reply.whisper(remainder);
    }
}

void SendHelp(const SlotReply &reply, const QString &speaker)
{
    const int lines =
        IsSlotOwner(reply.state(), speaker, reply.slot()) ? int(std::size(HelpLines)) : PublicHelpLines;
    for (int i = 0; i < lines; ++i)
        reply.whisper(HelpLines[i]);
}

void SendStatus(const SlotReply &reply, const QString &speaker)
{
    const FleetState &state = reply.state();
    const SlotState &slotState = reply.slotState();
    const QString text = speaker + QStringLiteral(", currently running ") +
                         QString::number(state.countOnlineBots() + CountHiddenSlots(state)) +
                         QStringLiteral(" bots, with ") +
                         QString::number(CountRosterAvatars(state, reply.slot())) +
                         QStringLiteral(" people on the network, currently following ") +
                         (slotState.Follow.active() ? slotState.Follow.target() : QStringLiteral("no one")) +
                         QStringLiteral(", bot is currently ") +
                         (slotState.SlotHidden ? QStringLiteral("hidden") : QStringLiteral("not hidden")) +
                         QStringLiteral(" from the network, my owner is ") +
                         state.Details.cell(reply.slot(), DetailColumn::CitizenNumber) + QStringLiteral(".");
    WhisperStepped(reply, text);
}

void SendBotList(const SlotReply &reply)
{
    const QString text = QStringLiteral("Running ") + QString::number(reply.state().countOnlineBots()) +
                         QStringLiteral(" bots; ") + BuildBotList(reply.state());
    WhisperStepped(reply, text);
}

int CountHiddenSlots(const FleetState &state)
{
    int count = 0;
    for (const SlotState &slot : state.Slots)
        if (slot.SlotHidden)
            ++count;
    return count;
}

int CountRosterAvatars(const FleetState &state, SlotNumber slot)
{
    return state.slot(slot).Roster.count();
}

QString BuildBotList(const FleetState &state)
{
    QString list;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        if (!state.Details.isOnline(slot) || state.slot(slot).SlotHidden)
            continue;
        list += state.Details.cell(slot, DetailColumn::BotName) + QStringLiteral("(") +
                state.Details.cell(slot, DetailColumn::LocationDescription) + QStringLiteral("), ");
    }
    return list;
}
