#pragma once

#include "scriptedworldcontrol.h"

#include "fleet/fleet.h"
#include "ui/frmmain.h"
#include "ui/messageboxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The main window over a fleet of 50 scripted controls, its operator
// messages in real message boxes, its data folder a fresh temporary one.
struct UiFixture
{
    UiFixture()
    {
        FleetConfig config;
        config.dataDirectory = dataDir.path();
        config.DefaultUniverseHost = QStringLiteral("universe.test");
        config.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        fleet = std::make_unique<Fleet>(world.factory(), messages, config);
        window = std::make_unique<frmMain>(*fleet);
        messages.setWindow(window.get());
        fleet->Form_Load();
        window->show();
        // The first run's note that no settings file exists yet.
        while (QMessageBox *box = messages.current())
            box->done(QMessageBox::Ok);
    }

    FleetState &state() { return fleet->state(); }
    ScriptedWorldControl &sdk(int slot) { return world.slot(slot); }

    // The six required details of a slot, typed as the operator would.
    void typeDetails(int slot)
    {
        fleet->SelectSlot(SlotNumber(slot));
        const QList<std::pair<int, QString>> details = {
            {DetailColumn::CitizenNumber, QString::number(1000 + slot)},
            {DetailColumn::PrivilegePassword, QStringLiteral("pw")},
            {DetailColumn::BotName, QStringLiteral("Bot%1").arg(slot)},
            {DetailColumn::World, QStringLiteral("World%1").arg(slot)},
            {DetailColumn::Coordinates, QStringLiteral("1N 2W")},
            {DetailColumn::AvatarNumber, QStringLiteral("3")},
        };
        for (const auto &[column, text] : details) {
            window->txtDetails(column)->clear();
            QTest::keyClicks(window->txtDetails(column), text);
        }
    }

    QTemporaryDir dataDir;
    ScriptedWorld world;
    MessageBoxes messages;
    std::unique_ptr<Fleet> fleet;
    std::unique_ptr<frmMain> window; // goes before the fleet it shows
};
