// tevo-universe: the universe server that world controls, people's chat
// clients and test scripts connect to.

#include "tevoversion.h"
#include "universe/universeserver.h"
#include "world/defaultport.h"
#include "world/epolldispatcher.h"
#include "world/exitsignals.h"
#include "world/servicenotifier.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

// The shipped example, from the working directory, else where the package
// installs it beside the program (bin/../share), else from the source tree
// the program was built in, so `tevo-universe` runs without flags.
QString defaultConfigPath()
{
    const QString relative = QStringLiteral("config/universe-example.json");
    if (QFileInfo::exists(relative))
        return relative;
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../share/tevo-phonebot/universe-example.json");
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    return QStringLiteral(TEVO_EXAMPLE_UNIVERSE_CONFIG);
}

// Every connection is a descriptor: take all the system allows (the soft
// limit is often 1024, far below the configuration's max_connections).
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The event loop must be chosen before the application object exists, so
// the option is read from the raw arguments; the parser checks it again.
QByteArray eventLoopArgument(int argc, char **argv)
{
    QByteArray value = "epoll";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--event-loop") == 0 && i + 1 < argc)
            value = argv[++i];
        else if (std::strncmp(argv[i], "--event-loop=", 13) == 0)
            value = argv[i] + 13;
    }
    return value;
}

void printError(const QString &text)
{
    std::fprintf(stderr, "tevo-universe: %s\n", qPrintable(text));
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's own dispatchers poll every registered socket on every pass, so
    // each idle connection adds to the cost of every request; epoll's cost
    // follows the sockets that are ready. "poll" keeps Qt's poll dispatcher
    // (not GLib's, which also re-registers notifiers in linear time) for
    // comparison.
    const QByteArray eventLoop = eventLoopArgument(argc, argv);
    if (eventLoop == "epoll")
        QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
    else if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tevo-universe"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(TevoVersion::Text));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The TeVo universe server: speaks the world protocol (docs/world-protocol.md) to world\n"
        "controls and chat clients. Prints \"tevo-universe: listening on HOST:PORT\" to stderr\n"
        "once it accepts connections. SIGTERM or SIGINT tells every client the universe is shutting\n"
        "down and ends it. Exit codes: 0 when stopped, 1 when it cannot listen, 2 for bad arguments\n"
        "or configuration."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listenOption(
        QStringLiteral("listen"), QStringLiteral("Address to listen on; port 0 picks a free one."),
        QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:") + WorldProtocol::defaultPortText());
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Configuration file (default: config/universe-example.json of the working directory, "
                       "else the installed example in ../share/tevo-phonebot, else the source tree's)."),
        QStringLiteral("FILE"));
    const QCommandLineOption eventLoopOption(
        QStringLiteral("event-loop"),
        QStringLiteral("epoll (the default), or poll: Qt's poll dispatcher, kept for comparison."),
        QStringLiteral("epoll|poll"), QStringLiteral("epoll"));
    const QCommandLineOption writeThreadsOption(
        QStringLiteral("write-threads"),
        QStringLiteral("Threads that help write a crowded pass's output (default: by the machine's size)."),
        QStringLiteral("N"));
    parser.addOption(listenOption);
    parser.addOption(configOption);
    parser.addOption(eventLoopOption);
    parser.addOption(writeThreadsOption);
    parser.process(app);
    if (eventLoop != "epoll" && eventLoop != "poll") {
        printError(QStringLiteral("--event-loop wants epoll or poll, not \"%1\"")
                       .arg(parser.value(eventLoopOption)));
        return 2;
    }

    const QString listen = parser.value(listenOption);
    const qsizetype colon = listen.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon < 0 ? 0 : listen.mid(colon + 1).toUInt(&portOk);
    QHostAddress address;
    if (colon <= 0 || !portOk || port > 65535 || !address.setAddress(listen.left(colon))) {
        printError(QStringLiteral("--listen wants HOST:PORT with a numeric address, not \"%1\"").arg(listen));
        return 2;
    }

    const QString configPath = parser.isSet(configOption) ? parser.value(configOption) : defaultConfigPath();
    QString error;
    auto config = UniverseConfig::fromFile(configPath, &error);
    if (!config) {
        printError(QStringLiteral("cannot use the configuration: %1").arg(error));
        return 2;
    }

    bool threadsOk = true;
    const int writeThreads =
        parser.isSet(writeThreadsOption) ? parser.value(writeThreadsOption).toInt(&threadsOk) : -1;
    if (!threadsOk || writeThreads < -1 || writeThreads > 64) {
        printError(QStringLiteral("--write-threads wants a number from 0 to 64"));
        return 2;
    }

    raiseDescriptorLimit();
    // Before the listening line, so a signal sent once it shows already
    // stops the universe cleanly rather than killing it.
    ExitSignals exitSignals;
    ServiceNotifier service;
    UniverseServer server(std::move(*config));
    QObject::connect(&exitSignals, &ExitSignals::requested, &service, &ServiceNotifier::stopping);
    QObject::connect(&exitSignals, &ExitSignals::requested, &server, &UniverseServer::stop);
    QObject::connect(&server, &UniverseServer::stopped, &app, &QCoreApplication::quit);
    if (writeThreads >= 0)
        server.setWriteHelpers(writeThreads);
    if (!server.listen(address, static_cast<quint16>(port))) {
        printError(QStringLiteral("cannot listen on %1: %2").arg(listen, server.errorString()));
        return 1;
    }
    // A dead client must not take the server with it.
    std::signal(SIGPIPE, SIG_IGN);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    std::fprintf(stderr, "tevo-universe: listening on %s:%u\n", qPrintable(host), server.serverPort());
    std::fflush(stderr);
    // A unit ordered after this one starts once clients can connect.
    service.ready(QStringLiteral("Listening on %1:%2").arg(host).arg(server.serverPort()));
    return app.exec();
}
