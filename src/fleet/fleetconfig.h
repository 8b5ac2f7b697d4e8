#pragma once

#include "world/defaultport.h"

#include <QLocale>
#include <QStandardPaths>
#include <QString>

// Put into an empty port field at login.
inline const QString DefaultUniversePort = WorldProtocol::defaultPortText();

// The mute list's file in the data folder.
inline const QString MuteListFileName = QStringLiteral("MuteList.txt");
// The universe a slot with an empty universe field logs into, unless the
// command line names another.
inline const QString StandardUniverseHost = QStringLiteral("127.0.0.1");

// How the operator saves the settings where the fleet runs, so that a
// message says what to do there: the window's Apply button, or the
// settings commands of the command line (--set and the rest).
enum class SettingsSaver {
    ApplyButton,
    SettingsCommands,
};

struct FleetConfig
{
    // The folder that holds Settings.ini, MuteList.txt and Logs.
    QString dataDirectory;
    // Put into an empty universe field at login.
    QString DefaultUniverseHost = StandardUniverseHost;
    // The regional format numbers in the details are read in.
    QLocale locale = QLocale::system();
    // The per-user folder of the key that seals the privilege passwords.
    QString keyDirectory = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Raise each bot's events as soon as they arrive instead of at the
    // 1-second pump (EventPump); the operator may change it while running.
    bool immediateEvents = false;
    SettingsSaver saver = SettingsSaver::ApplyButton;
};
