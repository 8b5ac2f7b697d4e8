#pragma once

#include "fleet/fleet.h"
#include "recordingnotifier.h"
#include "scriptedworldcontrol.h"

#include <QTemporaryDir>

#include <memory>

// A fleet over 50 scripted controls with its data folder in a fresh
// temporary directory. Header-only so that each test folder links only the
// libraries it tests.
struct FleetFixture
{
    explicit FleetFixture(QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates),
                          SettingsSaver saver = SettingsSaver::ApplyButton)
    {
        FleetConfig config;
        config.dataDirectory = dataDir.path();
        config.keyDirectory = dataDir.filePath(QStringLiteral("config"));
        config.DefaultUniverseHost = QStringLiteral("universe.test");
        config.locale = locale;
        config.saver = saver;
        fleet = std::make_unique<Fleet>(world.factory(), notifier, config);
    }

    FleetState &state() { return fleet->state(); }
    ScriptedWorldControl &sdk(int slot) { return world.slot(slot); }

    // Fills the six required details of a slot (bot name "BotN", world
    // "WorldN", citizen 1000 + N), leaving the panel where it was.
    void fillSlot(int slot, const QString &coordinates = QStringLiteral("1N 2W"))
    {
        BotDetails &details = state().Details;
        details.setCell(slot, DetailColumn::CitizenNumber, QString::number(1000 + slot));
        details.setCell(slot, DetailColumn::PrivilegePassword, QStringLiteral("pw%1").arg(slot));
        details.setCell(slot, DetailColumn::BotName, QStringLiteral("Bot%1").arg(slot));
        details.setCell(slot, DetailColumn::World, QStringLiteral("World%1").arg(slot));
        details.setCell(slot, DetailColumn::Coordinates, coordinates);
        details.setCell(slot, DetailColumn::AvatarNumber, QStringLiteral("3"));
        details.setCell(slot, DetailColumn::LocationDescription, QStringLiteral("Place%1").arg(slot));
    }

    // Fills and logs in the slot as the operator would; the panel ends there.
    void loginSlot(int slot)
    {
        fillSlot(slot);
        fleet->SelectSlot(SlotNumber(slot));
        fleet->cmdLogin_Click();
    }

    // Raises an event on a slot's control as ProcessEvents would.
    void raise(int slot, WorldEvent event, const QMap<qint32, QVariant> &attributes = {})
    {
        sdk(slot).raiseNow(event, attributes);
    }

    QTemporaryDir dataDir;
    ScriptedWorld world;
    RecordingNotifier notifier;
    std::unique_ptr<Fleet> fleet;
};

// A whisper as the scripted world records it.
inline QString whisperLine(int slot, qint32 session, const QString &text)
{
    return QStringLiteral("%1:Whisper:%2:%3").arg(slot).arg(session).arg(text);
}
