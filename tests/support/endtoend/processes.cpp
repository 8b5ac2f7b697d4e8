/*
 * Starts programs as child processes and lets tests wait for what they write. A RunningProgram
 * gathers standard error line by line as the event loop runs, and its waits look through those
 * lines. TestUniverse and TestFleet first write a configuration into a temporary folder, then
 * start their program through launch(). runToEnd instead blocks until a program that ends by
 * itself is done, and the remaining functions build the settings and configurations that tests
 * pass in.
 */
#include "processes.h"

#include "fleet/fleetlimits.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QFile>
#include <QTest>

#include <utility>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>

namespace {
std::unique_ptr<RunningProgram> launch(const QStringList &launcher, const QString &program,
                                       const QStringList &arguments,
                                       const RunningProgram::Prepare &prepare = {})
{
    if (launcher.isEmpty())
        return std::make_unique<RunningProgram>(program, arguments, prepare);
    // The launcher's first word becomes the program and the rest its leading arguments. For "ip
    // netns exec NAME" this runs ip with netns, exec, NAME, then the program and its own
    // arguments.
    return std::make_unique<RunningProgram>(launcher.first(), (launcher.mid(1) << program) + arguments,
                                            prepare);
}
} // namespace

RunningProgram::RunningProgram(const QString &program, const QStringList &arguments, const Prepare &prepare)
{
    // Connected before the start, so that the first output is not missed.
    connect(&m_process, &QProcess::readyReadStandardError, this, &RunningProgram::readErrors);
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // A launcher such as "ip netns exec" replaces itself with the program,
    // which keeps the signal.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // A test may add its own modifier; it then sets the signal too.
    if (prepare)
        prepare(m_process);
    m_process.start();
    // Waits at most five seconds. If the program does not start, no lines arrive and the first
    // wait for one runs out.
    m_process.waitForStarted(5000);
}

RunningProgram::~RunningProgram()
{
    // Waiting after the kill lets the process be gone before QProcess is destroyed, and frees what
    // it held, such as the port that TestUniverse::restart() needs again.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void RunningProgram::readErrors()
{
    // Output arrives in pieces that may end inside a line. From "ab\ncd" the line "ab" is taken
    // and "cd" stays in m_partial until its newline comes. Text is decoded only as whole lines, so
    // a character of several bytes split between two pieces is still read correctly.
    m_partial += m_process.readAllStandardError();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromLocal8Bit(m_partial.left(end));
        m_partial.remove(0, end + 1);
        emit lineRead(m_lines.constLast());
    }
}

bool RunningProgram::waitForLine(const QString &text, int timeoutMs)
{
    // qWaitFor runs the event loop, without which readErrors() would not be called. The whole line
    // must equal the text, and lines that came before the call count too.
    if (QTest::qWaitFor([&] { return m_lines.contains(text); }, timeoutMs))
        return true;
    reportMissing(text, timeoutMs);
    return false;
}

// Lines are tried from the oldest on, so the first match wins even if later ones fit. Gives an
// empty string when the wait runs out.
QString RunningProgram::lineStartingWith(const QString &prefix, int timeoutMs)
{
    QString found;
    const bool seen = QTest::qWaitFor(
        [&] {
            for (const QString &line : m_lines)
                if (line.startsWith(prefix))
                    return !(found = line).isEmpty();
            return false;
        },
        timeoutMs);
    if (!seen)
        reportMissing(prefix + QStringLiteral("..."), timeoutMs);
    return found;
}

void RunningProgram::reportMissing(const QString &awaited, int timeoutMs) const
{
    qWarning().noquote()
        << m_process.program() << "did not write" << awaited << "within" << timeoutMs
        << QStringLiteral("ms; its last lines:\n  ") +
               m_lines.mid(std::max<qsizetype>(0, m_lines.size() - 10)).join(QStringLiteral("\n  "));
}

int RunningProgram::terminate(int timeoutMs)
{
    m_process.terminate();
    // When time runs out the program is still running; the destructor kills it later. The -1 below
    // stands for an end by a signal, so a caller cannot tell the two apart.
    if (!m_process.waitForFinished(timeoutMs))
        return -1;
    // Picks up what the program wrote just before it ended, so that lines() is complete for the
    // caller.
    readErrors();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

FinishedProgram runToEnd(const QString &program, const QStringList &arguments, const QByteArray &input,
                         const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    FinishedProgram result;
    // Here and after a timeout the result keeps its defaults: exit code -1 and no output, even if
    // the program had written some.
    if (!process.waitForStarted(5000))
        return result;
    process.write(input);
    // A program that reads its input to the end would otherwise wait for more until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

TestUniverse::TestUniverse(const QByteArray &configJson, QString host, QStringList launcher)
    : m_host(std::move(host)), m_launcher(std::move(launcher))
{
    QFile file(m_dir.filePath(QStringLiteral("universe.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(configJson);
    file.close();
    // With port 0 the system picks a free one, so test runs side by side do not collide; start()
    // learns which from the program's own output.
    start(0);
}

void TestUniverse::start(quint16 port)
{
    m_program = launch(m_launcher, QStringLiteral(TEVO_UNIVERSE_BIN),
                       {QStringLiteral("--config"), m_dir.filePath(QStringLiteral("universe.json")),
                        QStringLiteral("--listen"), m_host + u':' + QString::number(port)});
    const QString line = m_program->lineStartingWith(QStringLiteral("tevo-universe: listening on "));
    m_port = quint16(line.section(u':', -1).toUInt());
}

bool TestUniverse::restart()
{
    // Kept aside because start() overwrites m_port with what the new process reports.
    const quint16 port = m_port;
    // The old process must be gone before the new one asks for the same port.
    m_program.reset();
    start(port);
    // Port 0 marks a failed start. Without the second test, two failures in a row would compare
    // equal and pass for a restart.
    return m_port == port && port != 0;
}

bool writeSettingsFile(const QString &folder, const QList<SlotSettings> &slots_, const QString &welcome)
{
    QStringList lines;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        SlotSettings s;
        for (const SlotSettings &given : slots_)
            if (given.slot == slot)
                s = given;
        lines << s.citizen << s.privilegePassword << s.botName << s.world << s.coordinates << s.avatar
              << s.description << s.universe << s.port;
    }
    lines << welcome;
    QFile file(QDir(folder).filePath(QStringLiteral("Settings.ini")));
    // The line ends are written out as CR LF and the file is opened without text mode, so they
    // reach the disk unchanged.
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TestFleet::TestFleet(const QList<SlotSettings> &slots_, const QStringList &arguments, const QString &welcome,
                     const RunningProgram::Prepare &prepare, const QStringList &launcher)
{
    // The settings must be on disk before the launch. m_dir is declared before m_program, so at
    // the end the program is stopped before its folder is removed.
    writeSettingsFile(m_dir.path(), slots_, welcome);
    QStringList all{QStringLiteral("--headless"), QStringLiteral("--data-dir"), m_dir.path()};
    // The cases run at the speed of events; one about the pump names it.
    if (!arguments.contains(QStringLiteral("--events")))
        all << QStringLiteral("--events") << QStringLiteral("immediate");
    m_program = launch(launcher, QStringLiteral(TEVO_PHONEBOT_BIN), all + arguments, prepare);
}

SlotSettings slotIn(int slot, int citizen, const QString &password, const QString &bot, const QString &world,
                    const QString &description, quint16 port, const QString &host)
{
    // The values follow the order in which SlotSettings declares its fields; all but the first are
    // strings, so a swapped pair would still compile.
    return {slot,
            QString::number(citizen),
            password,
            bot,
            world,
            QStringLiteral("1N 1W"),
            QStringLiteral("1"),
            description,
            host,
            QString::number(port)};
}

QByteArray e2eUniverseConfig()
{
    return R"({
  "universe": "E2E",
  "first_session": 40000,
  "citizens": [
    {"number": 1001, "name": "Ann", "password": "ann-pw", "privilege_password": "ann-priv"},
    {"number": 1002, "name": "Bob", "password": "bob-pw", "privilege_password": "bob-priv"},
    {"number": 1003, "name": "Cleo", "password": "cleo-pw"},
    {"number": 1004, "name": "Dan", "password": "dan-pw"},
    {"number": 1005, "name": "Eve", "password": "eve-pw", "privilege_password": "eve-priv"},
    {"number": 1010, "name": "Root", "password": "root-pw", "admin": true}
  ],
  "worlds": [
    {"name": "Alpha"}, {"name": "Beta"}, {"name": "Gamma"}
  ]
})";
}

QByteArray e2eUnlimitedUniverseConfig()
{
    // Built from the shared configuration, so a citizen or world added there appears here too.
    QJsonObject config = QJsonDocument::fromJson(e2eUniverseConfig()).object();
    config.insert(QStringLiteral("limits"), QJsonObject{{QStringLiteral("person_chat_per_second"), 1000000},
                                                        {QStringLiteral("person_chat_burst"), 1000000},
                                                        {QStringLiteral("requests_per_second"), 1000000},
                                                        {QStringLiteral("request_burst"), 1000000}});
    return QJsonDocument(config).toJson();
}
