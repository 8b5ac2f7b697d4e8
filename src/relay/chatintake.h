#pragma once

#include "fleet/fleetnumbers.h"
#include "world/chattext.h"

#include <QString>

class CommandDispatcher;
class FleetStats;
class FleetView;
class SlotControls;
class RelayFanout;

// Every line a bot of the fleet hears enters here: trigger phrases are
// answered, "#" lines go to the command dispatcher, lines relayed by a
// recognised peer bot are credited to the avatar who spoke them, and every
// other line not said by one of the fleet's own bots is relayed and logged.
class ChatIntake final
{
public:
    static constexpr int LineLimit = int(MaxChatText);
    // The separator's share of a relayed line when judging its length.
    static constexpr int SeparatorAllowance = 7;
    static inline const QString TriggerReply = QStringLiteral("What's it to you? >_<");

    // Screens the slots' chat as it is read (see isOwnBotLine) while it lives.
    ChatIntake(const FleetView &view, SlotControls &controls, FleetStats &stats, RelayFanout &fanout,
               CommandDispatcher &dispatcher);
    ~ChatIntake();
    ChatIntake(const ChatIntake &) = delete;
    ChatIntake &operator=(const ChatIntake &) = delete;

    void ChatHeard(SlotNumber slot);
    // A text "Name: line" whose sender is looked up in the rosters.
    void NamedTextReceived(SlotNumber slot);
    void HandleChat(SessionId session, QString text, QString speaker, SlotNumber slot);

    static bool isTriggerPhrase(const QString &text);

    // Splits a named text at its first ":" and drops the one character after
    // it; false when the text holds no ":".
    static bool splitNamedText(const QString &named, QString &speaker, QString &text);

private:
    // True for a line, as read and before anything of it is decoded, that
    // HandleChat would drop at the fleet's own bots with nothing done: no
    // trigger phrase, no command, not a recognised peer's relayed line.
    // A text with a leading mark (which decoding drops) is left to
    // HandleChat, which sees what follows it.
    bool isOwnBotLine(SlotNumber slot, qint32 session, const QString &speaker, QByteArrayView text) const;

    // True when the relay chain of a bot's line names someone a bot of this
    // fleet stands near, or one of the fleet's own bots, or when a line
    // without a chain is a relayed emote of such a person.
    bool namesWhomTheFleetHears(const QString &text, SlotNumber slot) const;

    const FleetView &m_view;
    SlotControls &m_slots;
    FleetStats &m_stats;
    RelayFanout &m_fanout;
    CommandDispatcher &m_dispatcher;
};
