#include "app/desktopprogram.h"
#include "app/displaycheck.h"
#include "app/headlessprogram.h"
#include "app/settingscommands.h"
#include "fleet/fleetlimits.h"
#include "status/statuspageoptions.h"
#include "tevoversion.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
template <class Program>
int run(const FleetOptions &options)
{
    Program program(options);
    QObject::connect(&program, &Program::finished, QCoreApplication::instance(), &QCoreApplication::exit);
    int startCode = 0;
    // Start inside the running loop so the program's timers and sockets
    // behave as they will for the rest of the run.
    QTimer::singleShot(0, &program, [&] {
        if (!program.start()) {
            startCode = 2;
            QCoreApplication::exit(2);
        }
    });
    const int code = QCoreApplication::exec();
    return startCode ? startCode : code;
}
} // namespace

int main(int argc, char **argv)
{
    const bool window = windowRequested(argc, argv,
                                        {"--headless", "-h", "--help", "--help-all", "-?", "-v", "--version",
                                         "--show", "--set", "--password-stdin", "--apply"});
    if (window) {
        const QString problem = displayProblem();
        if (!problem.isEmpty()) {
            std::fputs(qPrintable(QStringLiteral("tevo-phonebot: %1; run it with --headless\n").arg(problem)),
                       stderr);
            return 2;
        }
    }
    // Qt's GLib dispatcher costs the headless fleet more per pass than Qt's
    // own poll one, and nothing there needs GLib.
    if (!window && qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    const std::unique_ptr<QCoreApplication> application =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("TeVo PhoneBot"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(TevoVersion::Text));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs a fleet of up to %1 phone bots.").arg(FleetLimits::SlotCount));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption headless(QStringLiteral("headless"), QStringLiteral("Run without windows."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder of Settings.ini, MuteList.txt and Logs "
                                                    "(default: the program's folder)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption login(QStringLiteral("login"),
                                   QStringLiteral("After start-up, log these slots in, in order: all, "
                                                  "or a list such as 1,3,5-7."),
                                   QStringLiteral("SLOTS"));
    const QCommandLineOption reconnect(QStringLiteral("reconnect"),
                                       QStringLiteral("On a lost connection, attempt to reconnect every "
                                                      "30 seconds instead of notifying."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Log chat: compiled, separate or both."),
                                 QStringLiteral("WHICH"));
    const QCommandLineOption defaultUniverse(QStringLiteral("default-universe"),
                                             QStringLiteral("Universe host for slots that name none "
                                                            "(default 127.0.0.1)."),
                                             QStringLiteral("HOST"), StandardUniverseHost);
    const QCommandLineOption events(QStringLiteral("events"),
                                    QStringLiteral("When heard events are raised: pump (every second, the "
                                                   "default) or immediate (as they arrive)."),
                                    QStringLiteral("MODE"));
    const QCommandLineOption outageNotices(
        QStringLiteral("outage-notices"),
        QStringLiteral("When a bot loses its connection, have the other bots "
                       "say in their worlds that the phone line to its world "
                       "is down, and again when it is back."));
    parser.addOptions({headless, dataDir, login, reconnect, log, defaultUniverse, events, outageNotices});
    const StatusPageOptions statusPage;
    statusPage.addTo(parser);
    const SettingsOptions settingsOptions(parser);
    parser.process(app);

    const QString dataDirectory =
        parser.isSet(dataDir) ? parser.value(dataDir) : QCoreApplication::applicationDirPath();
    if (settingsOptions.requested(parser))
        return runSettingsCommands(settingsOptions, parser, dataDirectory);

    HeadlessOptions options;
    options.dataDirectory = dataDirectory;
    options.loginSlots = parser.value(login);
    options.reconnect = parser.isSet(reconnect);
    options.log = parser.value(log);
    options.defaultUniverse = parser.value(defaultUniverse);
    options.events = parser.value(events);
    options.outageNotices = parser.isSet(outageNotices);
    options.statusPage = statusPage.read(parser);

    return parser.isSet(headless) ? run<HeadlessProgram>(options) : run<DesktopProgram>(options);
}
