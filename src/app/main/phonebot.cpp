#include "app/private/datafolder.h"
#include "app/private/displaycheck.h"
#include "app/private/headlessprogram.h"
#include "app/private/programoptions.h"
#include "app/private/settingscommands.h"
#include "app/private/stderrline.h"
#include "tevoversion.h"
#include "world/epolldispatcher.h"

#include <QTimer>

#if TEVO_WINDOWLESS_ONLY
#include <QCoreApplication>
#else
#include "app/private/desktopprogram.h"

#include <QApplication>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <unistd.h>
#endif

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

#if !TEVO_WINDOWLESS_ONLY
// The windowless program is built a second time without the window's
// libraries (Widgets, Gui, X11, fonts), which a fleet that never opens a
// window would otherwise keep mapped for its whole run. It lies beside this
// one; where it is missing this program runs windowless itself.
void becomeWindowlessProgram(char **argv)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    std::string path(self, std::size_t(length));
    path.resize(path.rfind('/') + 1);
    path += "tevo-phonebot-headless";
    if (::access(path.c_str(), X_OK) != 0)
        return;
    ::execv(path.c_str(), argv);
    writeStderrLine(
        QStringLiteral("tevo-phonebot: cannot start %1: %2; running as is")
            .arg(QString::fromLocal8Bit(path.c_str()), QString::fromLocal8Bit(std::strerror(errno))));
}
#endif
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
#if TEVO_WINDOWLESS_ONLY
    constexpr bool window = false;
    if (!parsed)
        return refuseArguments(options.errorText());
#else
    const bool window =
        parsed ? !options.windowless()
               : windowRequested(argc, argv,
                                 {"--headless", "-h", "--help", "--help-all", "-?", "-v", "--version",
                                  "--show", "--set", "--password-stdin", "--apply"});
    if (!parsed && !window)
        return refuseArguments(options.errorText());
    if (!window)
        becomeWindowlessProgram(argv);
    if (window) {
        const QString problem = displayProblem();
        if (!problem.isEmpty()) {
            if (!parsed)
                return refuseArguments(options.errorText());
            writeStderrLine(QStringLiteral("tevo-phonebot: %1; run it with --headless").arg(problem));
            return 2;
        }
    }
#endif
    // Without a window nothing needs the platform's own dispatcher. Qt's
    // poll one walks all 50 bots' sockets on every pass, and in immediate
    // mode a pass runs for almost every line a bot reads; epoll's pass costs
    // only the sockets that are ready.
    if (!window)
        QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
#if TEVO_WINDOWLESS_ONLY
    const auto application = std::make_unique<QCoreApplication>(argc, argv);
#else
    const std::unique_ptr<QCoreApplication> application =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
#endif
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
#if TEVO_WINDOWLESS_ONLY
    return run<HeadlessProgram>(*fleetOptions);
#else
    return options.headless() ? run<HeadlessProgram>(*fleetOptions) : run<DesktopProgram>(*fleetOptions);
#endif
}
