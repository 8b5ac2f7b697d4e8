#include "programoptions.h"

#include "fleet/fleetlimits.h"

ProgramOptions::ProgramOptions()
    : m_headless(QStringLiteral("headless"), QStringLiteral("Run without windows.")),
      m_dataDir(QStringLiteral("data-dir"),
                QStringLiteral("Folder of Settings.ini, MuteList.txt and Logs (default: the program's "
                               "folder, or the per-user data folder when that cannot be written)."),
                QStringLiteral("DIR")),
      m_login(QStringLiteral("login"),
              QStringLiteral("After start-up, log these slots in, in order: all, or a list such as 1,3,5-7."),
              QStringLiteral("SLOTS")),
      m_reconnect(QStringLiteral("reconnect"),
                  QStringLiteral("On a lost connection, attempt to reconnect every 30 seconds instead of "
                                 "notifying.")),
      m_log(QStringLiteral("log"), QStringLiteral("Log chat: compiled, separate or both."),
            QStringLiteral("WHICH")),
      m_defaultUniverse(QStringLiteral("default-universe"),
                        QStringLiteral("Universe host for slots that name none (default 127.0.0.1)."),
                        QStringLiteral("HOST"), StandardUniverseHost),
      m_events(QStringLiteral("events"),
               QStringLiteral("When heard events are raised: pump (every second, the default) or immediate "
                              "(as they arrive)."),
               QStringLiteral("MODE")),
      m_outageNotices(
          QStringLiteral("outage-notices"),
          QStringLiteral("When a bot loses its connection, have the other bots say in their worlds "
                         "that the phone line to its world is down, and again when it is back."))
{
    m_parser.setApplicationDescription(
        QStringLiteral("Runs a fleet of up to %1 phone bots.").arg(FleetLimits::SlotCount));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions(
        {m_headless, m_dataDir, m_login, m_reconnect, m_log, m_defaultUniverse, m_events, m_outageNotices});
    m_statusPage.addTo(m_parser);
    m_settings.addTo(m_parser);
}

bool ProgramOptions::parse(const QStringList &arguments)
{
    m_error.clear();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    // The program takes no file or word of its own: a stray one is most
    // likely a value whose option was mistyped, and must not be dropped.
    const QStringList extra = m_parser.positionalArguments();
    if (!extra.isEmpty()) {
        m_error = QStringLiteral("Unexpected argument '%1'.").arg(extra.first());
        return false;
    }
    return true;
}

bool ProgramOptions::windowless() const
{
    return headless() || m_settings.requested(m_parser) || m_parser.isSet(QStringLiteral("help")) ||
           m_parser.isSet(QStringLiteral("help-all")) || m_parser.isSet(QStringLiteral("version"));
}

std::optional<FleetOptions> ProgramOptions::fleetOptions(const QString &dataDirectory, QString *error) const
{
    FleetOptions options;
    options.dataDirectory = dataDirectory;
    options.loginSlots = m_parser.value(m_login);
    options.reconnect = m_parser.isSet(m_reconnect);
    static const QHash<QString, ChatLogChoice> logs{{QStringLiteral("compiled"), ChatLogChoice::Compiled},
                                                    {QStringLiteral("separate"), ChatLogChoice::Separate},
                                                    {QStringLiteral("both"), ChatLogChoice::Both}};
    // An empty value chooses nothing, as leaving the option out does.
    if (const QString log = m_parser.value(m_log); !log.isEmpty()) {
        if (!logs.contains(log)) {
            *error = QStringLiteral("--log takes compiled, separate or both, not \"%1\"").arg(log);
            return std::nullopt;
        }
        options.log = logs.value(log);
    }
    options.defaultUniverse = m_parser.value(m_defaultUniverse);
    static const QHash<QString, EventMode> modes{{QStringLiteral("pump"), EventMode::Pump},
                                                 {QStringLiteral("immediate"), EventMode::Immediate}};
    if (const QString events = m_parser.value(m_events); !events.isEmpty()) {
        if (!modes.contains(events)) {
            *error = QStringLiteral("--events takes pump or immediate, not \"%1\"").arg(events);
            return std::nullopt;
        }
        options.events = modes.value(events);
    }
    options.outageNotices = m_parser.isSet(m_outageNotices);
    options.statusPage = m_statusPage.read(m_parser);
    return options;
}
