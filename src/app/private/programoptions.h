#pragma once

#include "networkfleet.h"
#include "settingsoptions.h"

#include "status/statuspageoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The fleet program's command line. It is read before any application
// object exists, so that a mistyped option is told as one and not as a
// missing display, and so that the program knows whether it needs one.
class ProgramOptions final
{
public:
    ProgramOptions();

    // Reads the arguments, the program's name first; false with the reason
    // in errorText() for an option it does not know, a missing value or an
    // argument that is no option.
    bool parse(const QStringList &arguments);
    QString errorText() const { return m_error; }

    // Whether the options run without a window: --headless, the settings
    // commands, help and version.
    bool windowless() const;
    bool headless() const { return m_parser.isSet(m_headless); }
    // The folder given with --data-dir; empty when none was.
    QString dataDirectory() const { return m_parser.value(m_dataDir); }
    // The choices for either front end, over the data folder in use; none,
    // with the reason in *error, for a value an option does not take.
    std::optional<FleetOptions> fleetOptions(const QString &dataDirectory, QString *error) const;

    QCommandLineParser &parser() { return m_parser; }
    const SettingsOptions &settings() const { return m_settings; }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_headless;
    QCommandLineOption m_dataDir;
    QCommandLineOption m_login;
    QCommandLineOption m_reconnect;
    QCommandLineOption m_log;
    QCommandLineOption m_defaultUniverse;
    QCommandLineOption m_events;
    QCommandLineOption m_outageNotices;
    StatusPageOptions m_statusPage;
    SettingsOptions m_settings;
    QString m_error;
};
