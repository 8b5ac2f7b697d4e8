/*
 * Puts a FIFO at a path the fleet program uses and judges the program from outside, by its printed
 * lines, the chat people receive and how it exits. For a chat log the FIFO appears while two bots
 * are running, and relaying and termination must still work. For the token file it is there before
 * the program starts, and the program must exit by itself. Each test owns its fleet, so neither
 * depends on the other.
 */
#include "oddfiles.h"
#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// A FIFO where one of the fleet's files should be, against the real
// programs: it used to hold the whole fleet in open(), deaf to SIGTERM,
// until someone read it.
class OddFilesTest final : public QObject
{
    Q_OBJECT

private slots:
    // Two bots in two worlds, Dan near the first and Bob near the second.
    void fifoLogStopsNeitherRelayNorShutdown_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("file");
        // The file must be the one this log mode writes for slot 1, or the wait for the message
        // about its path fails.
        QTest::newRow("compiled log") << u"compiled"_s << u"Logs/CompiledLog.txt"_s;
        QTest::newRow("slot log") << u"separate"_s << u"Logs/BotLog1.txt"_s;
    }
    void fifoLogStopsNeitherRelayNorShutdown()
    {
        QFETCH(QString, log);
        QFETCH(QString, file);
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient dan;
        PersonClient bob;
        QVERIFY(dan.join(universe.port(), 1004, u"dan-pw"_s, u"Alpha"_s));
        QVERIFY(bob.join(universe.port(), 1002, u"bob-pw"_s, u"Beta"_s));
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Alpha plaza"_s, universe.port()),
             slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Beta"_s, u"Beta gate"_s, universe.port())},
            {u"--login"_s, u"all"_s, u"--log"_s, log});
        QVERIFY(fleet.program().waitForLine(u"status: slot 1 ONLINE"_s));
        QVERIFY(fleet.program().waitForLine(u"status: slot 2 ONLINE"_s));
        const QString path = QDir(fleet.dataPath()).filePath(file);
        QVERIFY(QDir().mkpath(QDir(fleet.dataPath()).filePath(u"Logs"_s)));
        // Made before anyone speaks, so Dan's first line already meets the FIFO.
        const QString made = makeOddFile(path, OddFile::Fifo);
        QVERIFY2(made.isEmpty(), qPrintable(made));

        dan.say(u"first"_s);
        QVERIFY(bob.waitForChat(u"say"_s, u"[Relay2]"_s, u"Dan:      first"_s));
        // Shows that the program did try the log; the relayed line alone would not prove that.
        QVERIFY(fleet.program().waitForLine(
            u"message: The chat log %1 cannot be written (it is not a regular file). Chat is still relayed; "
            "lines for this log are lost until it can be written again."_s.arg(path)));
        dan.say(u"second"_s);
        QVERIFY(bob.waitForChat(u"say"_s, u"[Relay2]"_s, u"Dan:      second"_s));
        QCOMPARE(fleet.program().terminate(), 0);
        // stat() looks at the path without opening it, so the check cannot block, and it shows
        // that the FIFO was not replaced by a regular file.
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // The status page's token file: start-up ends at once and says why.
    void fifoTokenFileEndsStartUp()
    {
        QTemporaryDir config;
        const QString folder = QDir(config.path()).filePath(u"TeVo PhoneBot"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString token = QDir(folder).filePath(u"status-page.token"_s);
        const QString made = makeOddFile(token, OddFile::Fifo);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // A failing QVERIFY returns from the test at once; the guard still restores the variable
        // for later tests.
        const auto restore = qScopeGuard([&] {
            if (saved.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", saved);
        });
        // The child inherits the environment as it starts, so the variable has to be set by now.
        // Port 0 lets the system choose a free one.
        TestFleet fleet({}, {u"--status-listen"_s, u"127.0.0.1:0"_s});
        QVERIFY(fleet.program().waitForLine(
            u"tevo-phonebot: cannot use the status token file %1: it is not a regular file"_s.arg(token)));
        QProcess &process = fleet.program().process();
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 10000);
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
    }
};

TEVO_TEST_CLASS(OddFilesTest)
#include "oddfilestest.moc"
