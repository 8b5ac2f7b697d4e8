#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A program of the project run as a real process; keeps what it writes to
// standard error, line by line, for the test to wait on. It dies with the
// test, so a test that crashes leaves nothing running.
class RunningProgram final : public QObject
{
    Q_OBJECT

public:
    // Prepares the process before it starts: its environment, say.
    using Prepare = std::function<void(QProcess &)>;

    RunningProgram(const QString &program, const QStringList &arguments, const Prepare &prepare = {});
    ~RunningProgram() override;

    bool waitForLine(const QString &text, int timeoutMs = 10000);
    // The first line that starts with the prefix, waited for.
    QString lineStartingWith(const QString &prefix, int timeoutMs = 10000);
    const QStringList &lines() const { return m_lines; }
    QProcess &process() { return m_process; }
    // What it wrote to standard output so far.
    QByteArray standardOutput() { return m_process.readAllStandardOutput(); }
    // Sends SIGTERM and waits; the exit code, or -1 when it did not end.
    int terminate(int timeoutMs = 10000);

signals:
    // Each line of standard error, as it arrives.
    void lineRead(const QString &line);

private:
    void readErrors();
    // What a wait that ran out saw instead, for the test's log.
    void reportMissing(const QString &awaited, int timeoutMs) const;

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
};

// What a program that ran to its end wrote; the exit code is -1 when it
// did not end in time or did not exit normally.
struct FinishedProgram
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end with the input written to it and standard
// input closed, in the given environment (by default the test's own).
FinishedProgram runToEnd(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// A universe server with the test's own citizens and worlds on a free port
// of the host (loopback unless told), run under the launcher when one is
// given (a command such as "ip netns exec NAME" that runs what follows it).
class TestUniverse final
{
public:
    explicit TestUniverse(const QByteArray &configJson, QString host = QStringLiteral("127.0.0.1"),
                          QStringList launcher = {});
    quint16 port() const { return m_port; }
    RunningProgram &program() { return *m_program; }
    // Kills the server as a crash would and starts it again on the same
    // address and port; false when it does not listen there again.
    bool restart();

private:
    void start(quint16 port);

    QTemporaryDir m_dir;
    QString m_host;
    QStringList m_launcher;
    std::unique_ptr<RunningProgram> m_program;
    quint16 m_port = 0;
};

// One slot's nine stored details, in the order of the settings file.
struct SlotSettings
{
    int slot = 0;
    QString citizen, privilegePassword, botName, world, coordinates, avatar, description, universe, port;
};

// A slot of a bot standing at 1N 1W with avatar 1 in a universe on loopback
// unless another host is given.
SlotSettings slotIn(int slot, int citizen, const QString &password, const QString &bot, const QString &world,
                    const QString &description, quint16 port,
                    const QString &host = QStringLiteral("127.0.0.1"));

// Writes folder/Settings.ini with the given slots filled, the others empty,
// and the welcome message; false when the file cannot be written.
bool writeSettingsFile(const QString &folder, const QList<SlotSettings> &slots_, const QString &welcome);

// A headless fleet over its own data folder, run under the launcher when
// one is given.
class TestFleet final
{
public:
    TestFleet(const QList<SlotSettings> &slots_, const QStringList &arguments, const QString &welcome = {},
              const RunningProgram::Prepare &prepare = {}, const QStringList &launcher = {});
    RunningProgram &program() { return *m_program; }
    QString dataPath() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RunningProgram> m_program;
};

// The example citizens and worlds the end-to-end tests share; Root (1010)
// is the universe's administrator.
QByteArray e2eUniverseConfig();
// The same with the limits on people's chat and requests lifted, so a burst
// reaches the bots in full, as from a universe that does not limit chat.
QByteArray e2eUnlimitedUniverseConfig();
