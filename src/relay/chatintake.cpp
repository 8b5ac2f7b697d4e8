#include "chatintake.h"

#include "commanddispatcher.h"
#include "relayfanout.h"

#include "avatars/namelookups.h"
#include "fleet/fleet.h"
#include "world/worldattributes.h"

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

void ChatIntake::ChatHeard(int slot)
{
    WorldControl &sdk = m_fleet.SDK(slot);
    const qint32 session = sdk.GetIntAttribute(WorldAttribute::ChatSession);
    const QString text = sdk.GetStringAttribute(WorldAttribute::ChatMessage);
    const QString speaker = sdk.GetStringAttribute(WorldAttribute::AvatarName);
    HandleChat(session, text, speaker, slot);
}

void ChatIntake::NamedTextReceived(int slot)
{
    QString speaker;
    QString text;
    if (!splitNamedText(m_fleet.SDK(slot).GetStringAttribute(WorldAttribute::NamedText), speaker, text))
        return;
    // The sender may stand near another slot's bot; replies still go out
    // through this slot.
    const auto found = FindAvatar(m_fleet.state(), speaker);
    HandleChat(found ? found->session : 0, text, speaker, slot);
}

void ChatIntake::HandleChat(qint32 session, QString text, QString speaker, int slot)
{
    // Answered before any other test: muted speakers, own bots and hidden
    // slots get the reply too, and the line goes on to be relayed.
    if (isTriggerPhrase(text))
        m_fleet.SDK(slot).Whisper(session, TriggerReply);

    const bool emote = isEmote(text);

    if (text.startsWith(u'#')) {
        m_dispatcher.dispatch(session, text, speaker, slot);
        return;
    }

    // A recognised peer bot repeats its own fleet's chat as "Name:      line";
    // credit the line to that name. A peer line without a colon (its relayed
    // emote) has no name in it and stays the peer's own.
    if (m_fleet.state().slot(slot).Peers.matches(speaker, session)) {
        const qsizetype colon = text.indexOf(u':');
        if (colon >= 0) {
            speaker = text.left(colon);
            text = text.mid(colon + 1);
        }
    }

    if (IsOwnBotName(m_fleet.state(), speaker))
        return;

    m_fanout.WriteChatLog(speaker, text, slot, emote, session);

    // The world cuts long lines; pass the tail on once more.
    const qsizetype length = SeparatorAllowance + text.size() + speaker.size();
    if (length > LineLimit)
        m_fanout.WriteChatLog(speaker, text.right(length - LineLimit), slot, emote, session);
}
