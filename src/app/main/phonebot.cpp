#include "app/datafolder.h"
#include "app/desktopprogram.h"
#include "app/displaycheck.h"
#include "app/headlessprogram.h"
#include "app/programoptions.h"
#include "app/settingscommands.h"
#include "app/stderrline.h"
#include "tevoversion.h"

#include <QApplication>
#include <QTimer>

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

// Bad arguments end the program as every other bad input does: one line
// with the program's name, and exit code 2.
int refuseArguments(const QString &reason)
{
    writeStderrLine(QStringLiteral("tevo-phonebot: %1 See tevo-phonebot --help.").arg(reason));
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    ProgramOptions options;
    const bool parsed = options.parse(arguments);
    // Qt's own options (-style, -platform...) are known only once the
    // window's application object has taken them out; until then a
    // command line that does not read may still be one for the window.
    const bool window =
        parsed ? !options.windowless()
               : windowRequested(argc, argv,
                                 {"--headless", "-h", "--help", "--help-all", "-?", "-v", "--version",
                                  "--show", "--set", "--password-stdin", "--apply"});
    if (!parsed && !window)
        return refuseArguments(options.errorText());
    if (window) {
        const QString problem = displayProblem();
        if (!problem.isEmpty()) {
            if (!parsed)
                return refuseArguments(options.errorText());
            writeStderrLine(QStringLiteral("tevo-phonebot: %1; run it with --headless").arg(problem));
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
    if (!parsed && !options.parse(QCoreApplication::arguments()))
        return refuseArguments(options.errorText());
    // Help and version: the arguments read, so this only prints and exits.
    options.parser().process(app);

    const QString dataDirectory = options.dataDirectory().isEmpty()
                                      ? defaultDataDirectory(QCoreApplication::applicationDirPath())
                                      : options.dataDirectory();
    if (options.settings().requested(options.parser()))
        return runSettingsCommands(options.settings(), options.parser(), dataDirectory);

    QString error;
    const std::optional<FleetOptions> fleetOptions = options.fleetOptions(dataDirectory, &error);
    if (!fleetOptions) {
        writeStderrLine(QStringLiteral("tevo-phonebot: ") + error);
        return 2;
    }
    return options.headless() ? run<HeadlessProgram>(*fleetOptions) : run<DesktopProgram>(*fleetOptions);
}
