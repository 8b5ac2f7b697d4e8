#pragma once

#include "fleetfixture.h"

#include "relay/fleethandlers.h"
#include "world/worldattributes.h"

// A fleet on scripted controls joined into a chat network, with helpers to
// let people arrive and speak near a slot's bot as the world would.
struct StatusFleet
{
    StatusFleet()
    {
        fixture.fleet->Form_Load();
        fixture.state().Stats.setClock([this] { return nowMs; });
    }

    void login(int slot) { fixture.loginSlot(slot); }

    void arrive(int slot, const QString &name, qint32 session, qint32 citizen = 0)
    {
        fixture.raise(slot, WorldEvent::AvatarArrived,
                      {{WorldAttribute::AvatarName, name},
                       {WorldAttribute::AvatarSession, session},
                       {WorldAttribute::AvatarPrivilege, citizen}});
    }

    void say(int slot, const QString &name, qint32 session, const QString &text)
    {
        fixture.raise(slot, WorldEvent::ChatHeard,
                      {{WorldAttribute::AvatarName, name},
                       {WorldAttribute::ChatSession, session},
                       {WorldAttribute::ChatMessage, text}});
    }

    Fleet &fleet() { return *fixture.fleet; }
    FleetState &state() { return fixture.state(); }

    qint64 nowMs = 1000000;
    FleetFixture fixture;
    FleetHandlers network{fixture.fleet->parts()};
};
