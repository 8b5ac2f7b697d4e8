#include "chatintake.h"

#include "commanddispatcher.h"
#include "private/peerbotexchange.h"
#include "private/relaychain.h"
#include "private/relayedtext.h"
#include "relayfanout.h"

#include "avatars/namelookups.h"
#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "world/worldattributes.h"
#include "world/worldcontrol.h"

#include <algorithm>
#include <array>

namespace {

const std::array<QString, 10> TriggerPhrases = {
    QStringLiteral("Got TeVo?"), QStringLiteral("got TeVo?"), QStringLiteral("Got tevo?"),
    QStringLiteral("got tevo?"), QStringLiteral("got tevo"),  QStringLiteral("Got TeVo"),
    QStringLiteral("got TeVo"),  QStringLiteral("Got tevo"),  QStringLiteral("Got Tevo?"),
    QStringLiteral("Got Tevo"),
};

} // namespace

ChatIntake::ChatIntake(const FleetView &view, SlotControls &controls, FleetStats &stats, RelayFanout &fanout,
                       CommandDispatcher &dispatcher)
    : m_view(view), m_slots(controls), m_stats(stats), m_fanout(fanout), m_dispatcher(dispatcher)
{
    for (int s = 1; s <= FleetLimits::SlotCount; ++s)
        m_slots.SDK(SlotNumber(s))
            .setChatScreen(
                [this, slot = SlotNumber(s)](qint32 session, const QString &speaker, QByteArrayView text) {
                    return isOwnBotLine(slot, session, speaker, text);
                });
}

ChatIntake::~ChatIntake()
{
    for (int s = 1; s <= FleetLimits::SlotCount; ++s)
        m_slots.SDK(SlotNumber(s)).setChatScreen({});
}

bool ChatIntake::isOwnBotLine(SlotNumber slot, qint32 session, const QString &speaker,
                              QByteArrayView text) const
{
    // Cheapest first: most lines are other names, or the own bots' relayed
    // "Name:      line", which is neither a command nor a phrase.
    const FleetState &state = m_view.state();
    if (!IsOwnBotName(state, speaker))
        return false;
    if (text.startsWith('#') || text.startsWith('\xef'))
        return false;
    const auto isPhrase = [text](const QString &phrase) { return QLatin1StringView(text) == phrase; };
    if (std::any_of(TriggerPhrases.begin(), TriggerPhrases.end(), isPhrase))
        return false;
    return !state.slot(slot).Peers.matches(speaker, session);
}

bool ChatIntake::isTriggerPhrase(const QString &text)
{
    return std::find(TriggerPhrases.begin(), TriggerPhrases.end(), text) != TriggerPhrases.end();
}

bool ChatIntake::splitNamedText(const QString &named, QString &speaker, QString &text)
{
    const qsizetype colon = named.indexOf(u':');
    if (colon < 0)
        return false;
    speaker = named.left(colon);
    text = named.mid(colon + 2); // empty when nothing follows
    return true;
}

void ChatIntake::ChatHeard(SlotNumber slot)
{
    WorldControl &sdk = m_slots.SDK(slot);
    const SessionId session(sdk.GetIntAttribute(WorldAttribute::ChatSession));
    const QString text = sdk.GetStringAttribute(WorldAttribute::ChatMessage);
    const QString speaker = sdk.GetStringAttribute(WorldAttribute::AvatarName);
    HandleChat(session, text, speaker, slot);
}

void ChatIntake::NamedTextReceived(SlotNumber slot)
{
    QString speaker;
    QString text;
    if (!splitNamedText(m_slots.SDK(slot).GetStringAttribute(WorldAttribute::NamedText), speaker, text))
        return;
    // The sender may stand near another slot's bot; replies still go out
    // through this slot.
    const auto found = FindAvatar(m_view.state(), speaker);
    HandleChat(found ? found->session : SessionId(0), text, speaker, slot);
}

bool ChatIntake::namesWhomTheFleetHears(const QString &text, SlotNumber slot) const
{
    // A bot hears those it sees (where the world's hearing reaches as far
    // as its view), so a bot of this fleet that sees a name in the chain,
    // in that universe, heard the line first-hand (and relayed it, unless
    // it was filtered), and a chain naming one of the fleet's own bots
    // carries a line this fleet said.
    const FleetState &state = m_view.state();
    const auto heardFirstHand = [&](QStringView name) {
        const QString named = name.toString();
        if (IsOwnBotName(state, named))
            return true;
        for (int s = 1; s <= FleetLimits::SlotCount; ++s)
            if (state.slot(s).Roster.containsName(named) && m_fanout.sameUniverse(SlotNumber(s), slot))
                return true;
        return false;
    };
    const auto chain = RelayChainNames(text);
    if (std::any_of(chain.begin(), chain.end(), heardFirstHand))
        return true;
    // A relayed emote is its speaker's name and the rest, with no colon:
    // "Cleo waves". The pump may raise another fleet's copy of it before
    // the slot that heard Cleo herself, while the echo memory holds
    // nothing yet, so the name is tried instead: each start of the text
    // that ends at a space and could be a name.
    if (!chain.isEmpty())
        return false;
    for (qsizetype space = text.indexOf(u' '); space > 0 && space <= RelayChainLongestName;
         space = text.indexOf(u' ', space + 1))
        if (heardFirstHand(QStringView(text).first(space)))
            return true;
    return false;
}

void ChatIntake::HandleChat(SessionId session, QString text, QString speaker, SlotNumber slot)
{
    // Answered before any other test: muted speakers, own bots and hidden
    // slots get the reply too, and the line goes on to be relayed.
    if (isTriggerPhrase(text))
        m_slots.SDK(slot).Whisper(session.value(), TriggerReply);

    const bool emote = RelayedText::isEmote(text);

    if (text.startsWith(u'#')) {
        m_dispatcher.dispatch(session, text, speaker, slot);
        return;
    }

    // Kept for the echo tests below, which judge the line as it was heard.
    const QString heardText = text;
    const bool fromBot = IsBotName(speaker);

    // A recognised peer bot repeats its own fleet's chat as "Name:      line";
    // credit the line to that name. A peer line without a colon (its relayed
    // emote) has no name in it and stays the peer's own.
    if (m_view.state().slot(slot).Peers.matches(speaker, session.value())) {
        const qsizetype colon = text.indexOf(u':');
        if (colon >= 0) {
            speaker = text.left(colon);
            text = text.mid(colon + 1);
        }
    }

    if (IsOwnBotName(m_view.state(), speaker))
        return;
    m_stats.lineHeard(slot);

    // Only bots relay, and the world shows bots' names in brackets: another
    // fleet's copy of a line this fleet heard itself, or of one it said,
    // would otherwise bounce between the fleets for ever.
    if (fromBot && (namesWhomTheFleetHears(heardText, slot) || m_fanout.echoes().isEcho(heardText, session)))
        return;

    m_fanout.WriteChatLog(speaker, text, slot, emote, session);

    // The world cuts long lines; pass the tail on once more. An emote is
    // relayed without its "/me" and with no separator, so it is measured as
    // relayed, and its tail goes on as an emote of those last characters.
    if (emote) {
        const qsizetype length = speaker.size() + text.size() - RelayedText::EmoteMarkerDropped;
        if (length > LineLimit)
            m_fanout.WriteChatLog(speaker,
                                  RelayedText::EmoteMarker.toString() + text.right(length - LineLimit), slot,
                                  emote, session);
        return;
    }
    const qsizetype length = SeparatorAllowance + text.size() + speaker.size();
    if (length > LineLimit)
        m_fanout.WriteChatLog(speaker, text.right(length - LineLimit), slot, emote, session);
}
