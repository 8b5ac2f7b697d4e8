#pragma once

#include "avatars/slotreply.h"
#include "fleet/fleetstate.h"
#include "scriptedworldcontrol.h"

#include <QStringList>

#include <memory>

// One slot's reply over a bare fleet state and that slot's control alone:
// what a reply says, without a fleet and its 50 controls. Header-only, like
// FleetFixture.
struct ReplyFixture
{
    explicit ReplyFixture(int hearing = 1) : hearing(hearing), control(hearing, nullptr) {}

    SlotReply reply(qint32 asker) { return {SlotNumber(hearing), *state, control, SessionId(asker)}; }

    // Every whisper as "session:text", in call order.
    QStringList whispers() const
    {
        QStringList out;
        for (const WorldCall &call : control.callsOf(WorldOperation::Whisper))
            out << QString::number(call.arguments.at(0).toInt()) + u':' + call.arguments.at(1).toString();
        return out;
    }

    // The texts alone, in call order.
    QStringList texts() const
    {
        QStringList out;
        for (const WorldCall &call : control.callsOf(WorldOperation::Whisper))
            out << call.arguments.at(1).toString();
        return out;
    }

    int hearing;
    std::unique_ptr<FleetState> state = std::make_unique<FleetState>();
    ScriptedWorldControl control;
};

// Marks a slot online with a bot name and a location description.
inline void setOnline(FleetState &state, int slot, const QString &name, const QString &place)
{
    state.Details.setCell(slot, DetailColumn::Status, StatusOnline);
    state.Details.setCell(slot, DetailColumn::BotName, name);
    state.Details.setCell(slot, DetailColumn::LocationDescription, place);
}

// Each text as ReplyFixture::whispers shows it when whispered to the session.
inline QStringList toSession(qint32 session, const QStringList &texts)
{
    QStringList out;
    for (const QString &text : texts)
        out << QString::number(session) + u':' + text;
    return out;
}
