#include "processes.h"
#include "testregistry.h"

#include "fleet/settingslayout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
FinishedProgram runPhonebot(const QStringList &arguments, const QByteArray &input = {})
{
    return runToEnd(QStringLiteral(TEVO_PHONEBOT_BIN), arguments, input);
}

// The program on a terminal of its own, as a person at a shell runs it.
class OnATerminal final
{
public:
    explicit OnATerminal(const QStringList &arguments)
    {
        QList<QByteArray> words{QByteArrayLiteral(TEVO_PHONEBOT_BIN)};
        for (const QString &argument : arguments)
            words << argument.toLocal8Bit();
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        m_pid = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            ::execv(argv.front(), argv.data());
            ::_exit(127);
        }
    }
    ~OnATerminal()
    {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    bool started() const { return m_pid > 0; }
    // Waits until the screen shows the text; false with what it showed.
    bool waitFor(const QByteArray &text, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_screen.contains(text)) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || !readSome(int(left))) {
                qWarning() << "the terminal did not show" << text << "but:" << m_screen;
                return false;
            }
        }
        return true;
    }
    // Reads until the program has closed the terminal, then its exit code
    // (-1 when it ended by a signal or did not end).
    int waitForEnd(int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && readSome(int(timeoutMs - clock.elapsed()))) {
        }
        if (::waitpid(m_pid, &m_status, 0) != m_pid)
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    bool echoes() const
    {
        struct termios settings = {};
        return ::tcgetattr(m_master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }
    void type(const QByteArray &keys)
    {
        QCOMPARE(::write(m_master, keys.constData(), size_t(keys.size())), keys.size());
    }
    void signal(int number) { ::kill(m_pid, number); }
    const QByteArray &screen() const { return m_screen; }

private:
    bool readSome(int timeoutMs)
    {
        struct pollfd ready = {m_master, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return false; // the program closed its side
        m_screen.append(buffer, got);
        return true;
    }

    int m_master = -1;
    pid_t m_pid = -1;
    int m_status = -1;
    QByteArray m_screen;
};

// The value Settings.ini in the folder holds for a slot's detail.
QString storedDetail(const QString &folder, int slot, int column)
{
    QFile file(QDir(folder).filePath(u"Settings.ini"_s));
    if (!file.open(QIODevice::ReadOnly))
        return u"(no file)"_s;
    const QList<QByteArray> lines = file.readAll().split('\n');
    return QString::fromUtf8(lines.value(SettingsLayout::lineOf(slot, column) - 1)).chopped(1);
}
} // namespace

// The program as a command-line tool: what it says and how it exits for
// settings it is given, options it does not know, and a terminal.
class CommandLineTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Keys and tokens go into a folder of the test's own.
        QVERIFY(m_config.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void cleanupTestCase()
    {
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // A number login could not use is saved as given (the window saves any
    // text too) with one warning naming the range, and the command succeeds.
    void numbersLoginCannotUseWarnButAreSaved_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("warning"); // "" for none
        const QString int32 = u"from -2147483648 to 2147483647"_s;
        QTest::newRow("citizen not a number")
            << u"citizen"_s << DetailColumn::CitizenNumber << u"abc"_s << int32;
        QTest::newRow("citizen too large")
            << u"citizen"_s << DetailColumn::CitizenNumber << u"2147483648"_s << int32;
        QTest::newRow("citizen rounds into range")
            << u"citizen"_s << DetailColumn::CitizenNumber << u"1001.4"_s << QString();
        QTest::newRow("port above 65535")
            << u"port"_s << DetailColumn::Port << u"70000"_s << u"from 1 to 65535"_s;
        QTest::newRow("port 0") << u"port"_s << DetailColumn::Port << u"0"_s << u"from 1 to 65535"_s;
        QTest::newRow("port in range") << u"port"_s << DetailColumn::Port << u"6670"_s << QString();
        QTest::newRow("port left empty") << u"port"_s << DetailColumn::Port << QString() << QString();
        QTest::newRow("avatar too large")
            << u"avatar"_s << DetailColumn::AvatarNumber << u"40000"_s << u"from -32768 to 32767"_s;
        QTest::newRow("a name is no number") << u"name"_s << DetailColumn::BotName << u"70000"_s << QString();
    }
    void numbersLoginCannotUseWarnButAreSaved()
    {
        QFETCH(QString, field);
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, warning);
        QTemporaryDir data;
        const FinishedProgram run =
            runPhonebot({u"--data-dir"_s, data.path(), u"--set"_s, u"3.%1=%2"_s.arg(field, value)});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, u"slot 3 %1: \"%2\"\n"_s.arg(field, value).toUtf8());
        QCOMPARE(storedDetail(data.path(), 3, column), value);
        const QString err = QString::fromUtf8(run.err);
        if (warning.isEmpty()) {
            QVERIFY2(!err.contains(u"warning"_s), qPrintable(err));
        } else {
            QCOMPARE(err.count(u"tevo-phonebot: warning: "_s), 1);
            QVERIFY2(err.contains(
                         u"tevo-phonebot: warning: slot 3 %1 \"%2\" is not a number %3; it is "
                         "saved, but the slot cannot log in until it is one\n"_s.arg(field, value, warning)),
                     qPrintable(err));
        }
    }

    // A command line that does not read exits 2 with one line under the
    // program's name, with or without a display, and changes nothing.
    void argumentsThatDoNotReadAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown option for the window")
            << QStringList{u"--bogus"_s} << true << u"Unknown option 'bogus'."_s;
        QTest::newRow("unknown option, no display")
            << QStringList{u"--bogus"_s} << false << u"Unknown option 'bogus'."_s;
        QTest::newRow("unknown option headless")
            << QStringList{u"--headless"_s, u"--bogus"_s} << false << u"Unknown option 'bogus'."_s;
        QTest::newRow("missing value")
            << QStringList{u"--headless"_s, u"--login"_s} << false << u"Missing value after '--login'."_s;
        QTest::newRow("extra argument headless")
            << QStringList{u"--headless"_s, u"extra"_s} << false << u"Unexpected argument 'extra'."_s;
        QTest::newRow("extra argument, no display")
            << QStringList{u"extra"_s} << false << u"Unexpected argument 'extra'."_s;
        QTest::newRow("extra argument after --")
            << QStringList{u"--headless"_s, u"--"_s, u"x"_s} << false << u"Unexpected argument 'x'."_s;
        QTest::newRow("extra argument with --set") << QStringList{u"--set"_s, u"1.name=Relay1"_s, u"Relay2"_s}
                                                   << false << u"Unexpected argument 'Relay2'."_s;
    }
    void argumentsThatDoNotReadAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(QString, reason);
        QTemporaryDir data;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!display) {
            for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
                environment.remove(name);
        }
        const FinishedProgram run =
            runToEnd(QStringLiteral(TEVO_PHONEBOT_BIN), QStringList{u"--data-dir"_s, data.path()} + arguments,
                     {}, environment);
        QCOMPARE(run.exitCode, 2);
        // The window's platform plugin may say that it has no runtime
        // folder, which is Qt's and harmless; nothing else may be said.
        QStringList said = QString::fromUtf8(run.err).split(u'\n');
        said.removeIf([](const QString &line) { return line.startsWith(u"QStandardPaths: "_s); });
        QCOMPARE(said.join(u'\n'), u"tevo-phonebot: %1 See tevo-phonebot --help.\n"_s.arg(reason));
        QCOMPARE(run.out, QByteArray());
        QVERIFY(QDir(data.path()).isEmpty());
    }

    // Where no window exists, nothing tells the operator to press Apply:
    // each message names the command that does the job.
    void messagesUseCommandLineWords()
    {
        QTemporaryDir data;
        const QString settings = QDir(data.path()).filePath(u"Settings.ini"_s);
        QByteArray everything;
        const auto run = [&](const QStringList &arguments, const QProcessEnvironment &environment) {
            const FinishedProgram done =
                runToEnd(QStringLiteral(TEVO_PHONEBOT_BIN),
                         QStringList{u"--data-dir"_s, data.path()} + arguments, {}, environment);
            everything += done.out + done.err;
            return done;
        };
        const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();

        FinishedProgram done = run({u"--show"_s}, ours);
        QCOMPARE(done.exitCode, 0);
        QCOMPARE(QString::fromUtf8(done.err),
                 u"note: No %1 yet; every slot starts empty until --set saves a value.\n"_s.arg(settings));
        // A command that saves makes the file: no note about its absence.
        QStringList set;
        for (int slot = 1; slot <= 3; ++slot)
            set << u"--set"_s << u"%1.password=pw%1"_s.arg(slot);
        done = run(set, ours);
        QCOMPARE(done.exitCode, 0);
        QCOMPARE(done.err, QByteArray());

        // Another user's key folder opens none of the three passwords.
        QTemporaryDir otherConfig;
        QProcessEnvironment other = ours;
        other.insert(u"XDG_CONFIG_HOME"_s, otherConfig.path());
        done = run({u"--show"_s}, other);
        QCOMPARE(done.exitCode, 0);
        const QString said = QString::fromUtf8(done.err);
        QVERIFY2(said.startsWith(u"message: The privilege passwords of slots 1 to 3 in %1 could not be "
                                 "opened"_s.arg(settings)),
                 qPrintable(said));
        QVERIFY2(said.contains(u"set them again with --password-stdin SLOT."_s), qPrintable(said));

        run({u"--help"_s}, ours);
        for (const char *word : {"Apply", "press", "slot 1, 2"})
            QVERIFY2(!everything.contains(word), everything.constData());
    }

    // At a terminal the password is asked for and never shown; the terminal
    // echoes again afterwards, also when the program is stopped mid-way.
    void passwordOnATerminalIsAskedForAndHidden_data()
    {
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("typed") << false;
        QTest::newRow("interrupted") << true;
    }
    void passwordOnATerminalIsAskedForAndHidden()
    {
        QFETCH(bool, interrupted);
        const QByteArray secret = "Tt-81e4-priv";
        QTemporaryDir data;
        OnATerminal terminal({u"--data-dir"_s, data.path(), u"--password-stdin"_s, u"2"_s});
        QVERIFY(terminal.started());
        QVERIFY(terminal.waitFor("Privilege password for slot 2: "));
        QVERIFY(!terminal.echoes());
        if (interrupted) {
            terminal.signal(SIGINT);
            QCOMPARE(terminal.waitForEnd(), -1);
            QVERIFY(terminal.echoes());
            QVERIFY(!QFile::exists(QDir(data.path()).filePath(u"Settings.ini"_s)));
            return;
        }
        terminal.type(secret + "\n");
        QCOMPARE(terminal.waitForEnd(), 0);
        QVERIFY2(!terminal.screen().contains(secret), terminal.screen().constData());
        QVERIFY2(terminal.screen().contains("slot 2 password: set"), terminal.screen().constData());
        QVERIFY(terminal.echoes());
        // It was saved: the table shows it set.
        const FinishedProgram shown = runPhonebot({u"--data-dir"_s, data.path(), u"--show"_s});
        QVERIFY(shown.out.split('\n').value(2).simplified().startsWith("2 set"));
    }

private:
    QTemporaryDir m_config;
    QByteArray m_savedConfig;
};

TEVO_TEST_CLASS(CommandLineTest)
#include "commandlinetest.moc"
