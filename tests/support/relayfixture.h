#pragma once

#include "avatars/following.h"
#include "fleetfixture.h"
#include "relay/commanddispatcher.h"
#include "replyfixture.h"
#include "world/worldattributes.h"

// A fleet over scripted controls in the words of the relay tests: bots with
// bracketed names, lines they hear, texts they are sent. Header-only, like
// FleetFixture, for the test folders that link the relay.
struct RelayFixture
{
    // Names every slot's bot "[BotN]", so no speaker counts as one of the
    // fleet's own unless named so.
    void nameBots()
    {
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
            fixture.state().setBracketedBotName(slot, QStringLiteral("[Bot%1]").arg(slot));
    }

    void hear(int slot, qint32 session, const QString &text, const QString &speaker)
    {
        fixture.raise(slot, WorldEvent::ChatHeard,
                      {{WorldAttribute::ChatSession, session},
                       {WorldAttribute::ChatMessage, text},
                       {WorldAttribute::AvatarName, speaker}});
    }

    void named(int slot, const QString &text)
    {
        fixture.raise(slot, WorldEvent::NamedTextReceived, {{WorldAttribute::NamedText, text}});
    }

    FleetFixture fixture;
};

// The command dispatcher and the follower it drives, over a relay fixture.
struct CommandFixture : RelayFixture
{
    Fleet &fleet = *fixture.fleet;
    Following following{fleet, fleet, fleet};
    CommandDispatcher dispatcher{fleet, fleet, fleet, fleet.stats(), following};
};

// Marks a slot online with a bot name and a location description.
inline void setOnline(FleetFixture &fixture, int slot, const QString &name, const QString &place)
{
    setOnline(fixture.state(), slot, name, place);
}
