#include "notifysocket.h"
#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
std::function<bool(const QJsonObject &)> named(const QString &name)
{
    return [name](const QJsonObject &e) { return e.value(u"name"_s).toString() == name; };
}

qint32 sessionOf(PersonClient &person, const QString &bot)
{
    return person.waitForEvent(u"avatar_add"_s, named(bot)).value(u"session"_s).toInt();
}

bool sendSignal(RunningProgram &program, int number)
{
    return ::kill(pid_t(program.process().processId()), number) == 0;
}

bool writeMuteList(const QString &folder, const QStringList &names)
{
    QByteArray bytes;
    for (int entry = 0; entry < 100; ++entry)
        bytes += names.value(entry).toUtf8() + "\r\n";
    QFile file(QDir(folder).filePath(u"MuteList.txt"_s));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// The headless fleet as systemd runs it: told of start-up, status, reloads
// and stops through a notification socket the test binds, and reloaded by
// SIGHUP without dropping the bots whose details stayed.
class ServiceTest final : public QObject
{
    Q_OBJECT

private slots:
    // Slot 2's password is wrong and slot 3 logs in after it: READY=1 that
    // counts slot 3 online comes only after both were tried.
    void readyStatusWatchdogAndStop()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient ann;
        QVERIFY(ann.join(universe.port(), 1001, u"ann-pw"_s, u"Alpha"_s));
        NotifySocket systemd;
        QVERIFY(systemd.isValid());
        TestFleet fleet(
            {slotIn(2, 1002, u"wrong"_s, u"Relay2"_s, u"Beta"_s, u"Beta gate"_s, universe.port()),
             slotIn(3, 1001, u"ann-priv"_s, u"Relay3"_s, u"Alpha"_s, u"Alpha plaza"_s, universe.port())},
            {u"--login"_s, u"all"_s}, {}, [&](QProcess &process) { systemd.passTo(process, 200000); });

        const qsizetype ready = systemd.waitFor(u"READY=1\nSTATUS=1 of 2 slots online"_s);
        QVERIFY(ready >= 0);
        for (qsizetype i = 0; i < ready; ++i)
            QVERIFY2(!systemd.messages().at(i).startsWith(u"READY=1"_s),
                     qPrintable(systemd.messages().at(i)));
        QVERIFY(fleet.program().lineStartingWith(u"message: Login failed. Error: "_s).size() > 0);
        // Pings at half of the 200 ms the test's watchdog allows keep coming.
        qsizetype ping = ready;
        for (int i = 0; i < 3; ++i)
            QVERIFY((ping = systemd.waitFor(u"WATCHDOG=1"_s, ping + 1)) > ready);

        // The owner logs slot 3 out from the world: the status follows.
        const qint32 relay3 = sessionOf(ann, u"[Relay3]"_s);
        QVERIFY(relay3 != 0);
        ann.whisper(relay3, u"#logout_3"_s);
        QVERIFY(systemd.waitFor(u"STATUS=0 of 2 slots online"_s, ready) > ready);

        const qsizetype before = systemd.messages().size();
        QCOMPARE(fleet.program().terminate(), 0);
        QVERIFY(systemd.waitFor(u"STOPPING=1"_s, before) >= before);
    }

    // Slot 1 keeps its details but a new location; slot 3 gets a new bot
    // name; the welcome message and the mute list change. Ann (the owner
    // of slot 1) and Eve stand in Alpha, Cleo and Dan in Beta.
    void reloadKeepsUnchangedBotsOnline()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        PersonClient ann;
        PersonClient cleo;
        PersonClient dan;
        QVERIFY(ann.join(port, 1001, u"ann-pw"_s, u"Alpha"_s));
        QVERIFY(cleo.join(port, 1003, u"cleo-pw"_s, u"Beta"_s));
        QVERIFY(dan.join(port, 1004, u"dan-pw"_s, u"Beta"_s));
        NotifySocket systemd;
        QVERIFY(systemd.isValid());
        SlotSettings slot1 = slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Alpha plaza"_s, port);
        SlotSettings slot3 = slotIn(3, 1002, u"bob-priv"_s, u"Relay3"_s, u"Beta"_s, u"Beta gate"_s, port);
        TestFleet fleet({slot1, slot3}, {u"--login"_s, u"all"_s}, u"Hello"_s,
                        [&](QProcess &process) { systemd.passTo(process); });
        const qsizetype ready = systemd.waitFor(u"READY=1\nSTATUS=2 of 2 slots online"_s);
        QVERIFY(ready >= 0);
        const qint32 relay1 = sessionOf(ann, u"[Relay1]"_s);
        QVERIFY(relay1 != 0);
        QVERIFY(sessionOf(cleo, u"[Relay3]"_s) != 0);

        slot1.description = u"Alpha fountain"_s;
        slot3.botName = u"Relay3b"_s;
        QVERIFY(writeSettingsFile(fleet.dataPath(), {slot1, slot3}, u"Welcome back"_s));
        QVERIFY(writeMuteList(fleet.dataPath(), {u"Cleo"_s}));
        QVERIFY(sendSignal(fleet.program(), SIGHUP));

        QVERIFY(fleet.program().waitForLine(u"note: Reloaded Settings.ini and MuteList.txt in %1; new login "
                                            u"details for slot 3."_s.arg(fleet.dataPath())));
        const qsizetype reloading = systemd.waitFor(
            [](const QString &message) { return message.startsWith(u"RELOADING=1\nMONOTONIC_USEC="_s); },
            ready);
        QVERIFY(reloading > ready);
        QVERIFY(systemd.waitFor(u"READY=1\nSTATUS=2 of 2 slots online"_s, reloading) > reloading);
        QVERIFY(!cleo.waitForEvent(u"avatar_delete"_s, named(u"[Relay3]"_s)).isEmpty());
        QVERIFY(sessionOf(cleo, u"[Relay3b]"_s) != 0);

        // Relay1 answers on the session it had before: never logged out.
        QVERIFY(ann.syncWithBot(u"[Relay1]"_s, relay1));
        QVERIFY(ann.waitForEvent(u"avatar_delete"_s, named(u"[Relay1]"_s), 0).isEmpty());
        ann.whisper(relay1, u"#who"_s);
        QVERIFY(ann.waitForChat(u"whisper"_s, u"[Relay1]"_s, u"At Relay1(Alpha fountain), I see: Ann, "_s));

        // Cleo is muted now; Dan's line after hers shows hers was dropped.
        // Cleo's round trip puts her line before Dan's at the server.
        cleo.say(u"not for Alpha"_s);
        QVERIFY(cleo.ping());
        dan.say(u"for Alpha"_s);
        QVERIFY(ann.waitForChat(u"say"_s, u"[Relay1]"_s, u"Dan:      for Alpha"_s));
        QVERIFY(!ann.chatTexts(u"say"_s).contains(u"Cleo:      not for Alpha"_s));

        PersonClient eve;
        QVERIFY(eve.join(port, 1005, u"eve-pw"_s, u"Alpha"_s));
        QVERIFY(eve.waitForChat(u"whisper"_s, u"[Relay1]"_s, u"Welcome back"_s));

        // A file cut short mid-edit: nothing changes, the operator is told,
        // and the service is ready again.
        QFile settings(QDir(fleet.dataPath()).filePath(u"Settings.ini"_s));
        QVERIFY(settings.resize(40));
        const qsizetype beforeBad = systemd.messages().size();
        QVERIFY(sendSignal(fleet.program(), SIGHUP));
        QVERIFY(
            fleet.program().lineStartingWith(u"message: Nothing was reloaded: "_s).endsWith(u" lines."_s));
        QVERIFY(systemd.waitFor(u"READY=1\nSTATUS=2 of 2 slots online"_s, beforeBad) >= beforeBad);
        QVERIFY(ann.syncWithBot(u"[Relay1]"_s, relay1));
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // The universe's unit may be Type=notify too: fleets ordered after it
    // start once it listens.
    void universeIsReadyOnceItListens()
    {
        QTemporaryDir dir;
        QFile config(dir.filePath(u"universe.json"_s));
        QVERIFY(config.open(QIODevice::WriteOnly) && config.write(e2eUniverseConfig()) > 0);
        config.close();
        NotifySocket systemd;
        QVERIFY(systemd.isValid());
        RunningProgram universe(QStringLiteral(TEVO_UNIVERSE_BIN),
                                {u"--config"_s, config.fileName(), u"--listen"_s, u"127.0.0.1:0"_s},
                                [&](QProcess &process) { systemd.passTo(process, 200000); });
        const QString listening = universe.lineStartingWith(u"tevo-universe: listening on "_s);
        QVERIFY(!listening.isEmpty());
        const qsizetype ready =
            systemd.waitFor(u"READY=1\nSTATUS=Listening on "_s + listening.section(u' ', -1));
        QVERIFY(ready >= 0);
        QVERIFY(systemd.waitFor(u"WATCHDOG=1"_s, ready) > ready);
        const qsizetype before = systemd.messages().size();
        QCOMPARE(universe.terminate(), 0);
        QVERIFY(systemd.waitFor(u"STOPPING=1"_s, before) >= before);
    }

    // A SIGHUP while the terminal is there reloads; the terminal closing
    // ends the fleet by its Exit path, as SIGHUP always did.
    void closedTerminalEndsTheFleet()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient ann;
        QVERIFY(ann.join(universe.port(), 1001, u"ann-pw"_s, u"Alpha"_s));
        int master = -1;
        int terminal = -1;
        QVERIFY(::openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Alpha plaza"_s, universe.port())},
            {u"--login"_s, u"1"_s}, {}, [terminal](QProcess &process) {
                process.setChildProcessModifier([terminal] {
                    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                    // A session of its own with the terminal as
                    // its controlling one, as a shell's would be.
                    ::setsid();
                    ::ioctl(terminal, TIOCSCTTY, 0);
                });
            });
        ::close(terminal);
        QVERIFY(fleet.program().waitForLine(u"status: slot 1 ONLINE"_s));
        QVERIFY(sessionOf(ann, u"[Relay1]"_s) != 0);

        QVERIFY(sendSignal(fleet.program(), SIGHUP));
        QVERIFY(fleet.program().lineStartingWith(u"note: Reloaded "_s).size() > 0);
        QCOMPARE(fleet.program().process().state(), QProcess::Running);

        ::close(master);
        QVERIFY(fleet.program().process().waitForFinished(10000));
        QCOMPARE(fleet.program().process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(fleet.program().process().exitCode(), 0);
        QVERIFY(!ann.waitForEvent(u"avatar_delete"_s, named(u"[Relay1]"_s)).isEmpty());
    }
};

TEVO_TEST_CLASS(ServiceTest)
#include "servicetest.moc"
