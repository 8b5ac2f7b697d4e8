// tevo-chat: a person's line-mode chat client for the universe server.

#include "chat/chatsession.h"
#include "tevoversion.h"
#include "world/defaultport.h"
#include "world/exitsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

const char *const Description =
    "A person's chat client for the TeVo universe server. Logs in, enters WORLD, stands at\n"
    "0,0,0 and prints one line per event, flushed at once:\n"
    "  entered WORLD as session S      arrived: NAME (session S)\n"
    "  moved: NAME (session S) to X Y Z yaw H\n"
    "  left: NAME (session S)          say: NAME: TEXT\n"
    "  whisper: NAME: TEXT             named: TEXT\n"
    "  in view: NAME (session S) D away\n"
    "  out of view: NAME (session S)\n"
    "  list: NAME (session S) D away, ...\n"
    "  world lost: RC                  error: TEXT\n"
    "  disconnected\n"
    "D is the distance from you in world units. Where the world has a view radius, \"in view\"\n"
    "is someone seen before who comes back, or whom your /move brings into view, and\n"
    "\"out of view\" whom your /move takes out of it; \"arrived\" and \"left\" may also mean\n"
    "coming into and going out of view by the others' moves.\n"
    "Each typed line is said; commands: /w SESSION TEXT, /move X Y Z [YAW], /list, /quit.\n"
    "When standard input ends the client stays in the world until it is stopped.\n"
    "The password may also come from the environment variable TEVO_CHAT_PASSWORD.\n"
    "Exit codes: 0 after /quit or on SIGTERM or SIGINT, 1 when refused or disconnected (also when\n"
    "the universe shuts down), 2 for bad arguments.";

// Reads typed lines from standard input without ever blocking the event
// loop: the notifier says when read() has something.
class StdinReader final : public QObject
{
public:
    StdinReader(ChatSession *session, QObject *parent)
        : QObject(parent), m_session(session),
          m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this, &StdinReader::readAvailable);
    }

private:
    // Calls read once per wake-up, since a second call could block with nothing left; bytes still
    // waiting make the notifier fire again. Whole lines are cut off the front of m_buffer and an
    // unfinished one waits for the next chunk: "ab\ncd" hands over "ab" and keeps "cd".
    void readAvailable()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // At end of input the descriptor stays readable, so a notifier left enabled would fire
        // without end. A read error is handled the same way.
        if (got <= 0) {
            // End of input: keep the session, stop watching.
            m_notifier->setEnabled(false);
            return;
        }
        m_buffer.append(chunk, got);
        qsizetype end = 0;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            // Decoded only once the line is whole, so a UTF-8 character split between two chunks
            // is joined first.
            m_session->handleTyped(QString::fromUtf8(line));
        }
    }

    ChatSession *m_session = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
};

int usageError(const QString &text)
{
    // Goes to standard error, so a script reading event lines from standard output does not meet
    // it. main returns the 2 as the exit code.
    std::fprintf(stderr, "tevo-chat: %s (see --help)\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tevo-chat"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(TevoVersion::Text));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server address."),
                                  QStringLiteral("H"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("P"),
                                  WorldProtocol::defaultPortText());
    const QCommandLineOption citizen(QStringLiteral("citizen"), QStringLiteral("Citizen number."),
                                     QStringLiteral("N"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Citizen password."),
                                      QStringLiteral("PW"));
    const QCommandLineOption world(QStringLiteral("world"), QStringLiteral("World to enter."),
                                   QStringLiteral("W"));
    parser.addOptions({host, port, citizen, password, world});
    parser.process(app);

    ChatOptions options;
    options.host = parser.value(host);
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber == 0 || portNumber > 65535)
        return usageError(QStringLiteral("--port wants a number from 1 to 65535"));
    options.port = static_cast<quint16>(portNumber);
    options.citizen = parser.value(citizen).toInt(&ok);
    if (!ok)
        return usageError(QStringLiteral("--citizen wants a citizen number"));
    options.password =
        parser.isSet(password) ? parser.value(password) : qEnvironmentVariable("TEVO_CHAT_PASSWORD");
    options.world = parser.value(world);
    if (options.world.isEmpty())
        return usageError(QStringLiteral("--world is required"));

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    // Being stopped is an ordinary end, not a failure: every line printed
    // has been flushed already, and closing the socket takes the avatar
    // out of its world.
    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::requested, &app, [] { QCoreApplication::exit(0); });
    ChatSession session(options, &out);
    StdinReader reader(&session, &app);
    QObject::connect(&session, &ChatSession::finished, &app, [](int code) { QCoreApplication::exit(code); });
    session.start();
    return app.exec();
}
