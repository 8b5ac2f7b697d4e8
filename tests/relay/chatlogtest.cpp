#include "oddfiles.h"
#include "relay/fleethandlers.h"
#include "relay/relayfanout.h"
#include "relayfixture.h"
#include "smallfilesystem.h"
#include "storage/ansitext.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The digits are chosen to expose the format: month, day and hour are small enough to show whether
// they are padded, and the afternoon hour tells a 12-hour clock from a 24-hour one. The US style
// gives 3/7/24 and 2:05:09 PM, the German one 07.03.24 and 14:05:09.
const QDateTime Noon(QDate(2024, 3, 7), QTime(14, 5, 9));

QByteArray contents(const QString &path)
{
    // Opened without QIODevice::Text, so "\r\n" reaches the comparison untranslated on every
    // platform.
    QFile file(path);
    // The marker keeps a file that was never created apart from one that is empty.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

struct LogFixture : RelayFixture
{
    LogFixture()
    {
        nameBots();
        // Has to happen before the first line is written, or the expected text would depend on
        // when the test runs.
        fanout.chatLog().setClock([] { return Noon; });
    }

    // Choosing "Log" comes first because chkLogMain_Click has no effect until then; with the order
    // reversed the compiled log would stay off.
    void switchOn(bool compiled, bool separate)
    {
        SlotPanel &panel = fixture.fleet->panel();
        panel.optLog_Click();
        panel.chkLogMain_Click(compiled);
        panel.chkLogInd_Click(separate);
    }

    QString path(const QString &name) const { return fixture.fleet->dataPath(name); }

    RelayFanout fanout{*fixture.fleet, *fixture.fleet, fixture.fleet->stats(), fixture.notifier};
};

} // namespace

class ChatLogTest final : public QObject
{
    Q_OBJECT

private slots:
    void writesLinesByteForByte_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("emote");
        QTest::addColumn<QByteArray>("line");
        // Tabs separate date, time, speaker and message. The colon belongs to the speaker's field,
        // and the line ends in "\r\n".
        QTest::newRow("ordinary") << u"Bob"_s << u"hello"_s << false
                                  << QByteArray("3/7/24\t2:05:09 PM\tBob:\thello\r\n");
        // An emote has no colon and no tab after the name: "/me" is dropped and the rest joined to
        // the speaker, so the line has three fields instead of four.
        QTest::newRow("emote") << u"Bob"_s << u"/me waves"_s << true
                               << QByteArray("3/7/24\t2:05:09 PM\tBob waves\r\n");
        // Each "\r" and each "\n" becomes a space of its own, so "\r\n" leaves two spaces and a
        // lone "\r" one. The speaker's name is treated the same way, which keeps one message on
        // one line of the file.
        QTest::newRow("line breaks flattened") << u"B\nob"_s << u"one\r\ntwo\rthree"_s << false
                                               << QByteArray("3/7/24\t2:05:09 PM\tB ob:\tone  two three\r\n");
        // In the system's character set: "?" where it lacks the character.
        QTest::newRow("beyond ASCII")
            << u"Bob"_s << u"snow \u2603"_s << false
            << "3/7/24\t2:05:09 PM\tBob:\tsnow " + AnsiText::encode(u"\u2603"_s) + "\r\n";
    }
    void writesLinesByteForByte()
    {
        QFETCH(QString, speaker);
        QFETCH(QString, message);
        QFETCH(bool, emote);
        QFETCH(QByteArray, line);
        LogFixture f;
        f.switchOn(true, false);
        f.fanout.WriteChatLog(speaker, message, SlotNumber(3), emote, SessionId(1));
        // The second identical call shows that lines are appended: the file must hold both, not
        // just the latest.
        f.fanout.WriteChatLog(speaker, message, SlotNumber(3), emote, SessionId(1));
        QCOMPARE(contents(f.path(u"Logs/CompiledLog.txt"_s)), line + line);
        QVERIFY(!QFile::exists(f.path(u"Logs/BotLog3.txt"_s)));
    }

    void followsRegionalFormat()
    {
        // The locale is passed straight to formatLine, so this needs no fleet and does not depend
        // on the machine's settings.
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(ChatLog::formatLine(german, Noon, u"Bob"_s, u"hi"_s, false),
                 QByteArray("07.03.24\t14:05:09\tBob:\thi\r\n"));
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        // The time must carry seconds but no "UTC" mark. Only its end is compared, which leaves
        // room for other text the locale puts in front.
        QVERIFY(!ChatLog::timeWithSeconds(chinese, QTime(14, 5, 9)).contains(u"UTC"_s));
        QVERIFY(ChatLog::timeWithSeconds(chinese, QTime(14, 5, 9)).endsWith(u"14:05:09"_s));
    }

    void writesChosenLogs_data()
    {
        QTest::addColumn<bool>("compiled");
        QTest::addColumn<bool>("separate");
        QTest::newRow("compiled only") << true << false;
        QTest::newRow("separate only") << false << true;
        QTest::newRow("both") << true << true;
        QTest::newRow("neither") << false << false;
    }
    void writesChosenLogs()
    {
        QFETCH(bool, compiled);
        QFETCH(bool, separate);
        LogFixture f;
        f.switchOn(compiled, separate);
        f.fanout.WriteChatLog(u"Bob"_s, u"hi"_s, SlotNumber(12), false, SessionId(1));
        const QByteArray line("3/7/24\t2:05:09 PM\tBob:\thi\r\n");
        QCOMPARE(contents(f.path(u"Logs/CompiledLog.txt"_s)), compiled ? line : QByteArray("<missing>"));
        QCOMPARE(contents(f.path(u"Logs/BotLog12.txt"_s)), separate ? line : QByteArray("<missing>"));
        // Counting the files catches a log written under an unexpected name. With one option on
        // the sum is 1; with neither it is 0, which also holds if the folder does not exist.
        QCOMPARE(QDir(f.path(u"Logs"_s)).entryList(QDir::Files).size(), int(compiled) + int(separate));
    }

    void logOptionsOnThePanel()
    {
        LogFixture f;
        SlotPanel &panel = f.fixture.fleet->panel();
        // Nothing can be checked before "Log" is chosen.
        panel.chkLogMain_Click(true);
        QVERIFY(!panel.logging().chkLogMainChecked);
        f.switchOn(true, true);
        // Turning logging off both clears and disables the two boxes, so an earlier choice cannot
        // keep a log running.
        panel.optNotLog_Click();
        QVERIFY(!panel.logging().chkLogMainChecked && !panel.logging().chkLogIndChecked);
        QVERIFY(!panel.logging().chkLogMainEnabled && !panel.logging().chkLogIndEnabled);
        f.fanout.WriteChatLog(u"Bob"_s, u"hi"_s, SlotNumber(3), false, SessionId(1));
        // With logging off, not even an empty folder may appear.
        QVERIFY(!QDir(f.path(u"Logs"_s)).exists());
        panel.optLog_Click();
        QVERIFY(panel.logging().chkLogMainEnabled && panel.logging().chkLogIndEnabled);
        // Choosing "Log" again enables the boxes but does not bring back the old ticks.
        QVERIFY(!panel.logging().chkLogMainChecked && !panel.logging().chkLogIndChecked);
    }

    void unwritableLogIsReportedOnceAndRelayGoesOn()
    {
        LogFixture f;
        f.switchOn(true, true);
        // A file where the folder should be: neither log can be written, even by root.
        QFile blocker(f.path(u"Logs"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        f.fanout.WriteChatLog(u"Bob"_s, u"one"_s, SlotNumber(4), false, SessionId(1));
        f.fanout.WriteChatLog(u"Bob"_s, u"two"_s, SlotNumber(4), false, SessionId(1));
        // Two lines make 100 Say calls, 50 for each line, so a failing log does not hold back the
        // relay.
        QCOMPARE(f.fixture.world.journal.callsOf(WorldOperation::Say).size(), size_t(100));
        // Two lines into two unwritable files are four failures, yet only the first for each file
        // is reported. The compiled log is tried before the bot's own, which fixes the order of
        // the messages.
        QCOMPARE(f.fixture.notifier.messages.size(), 2);
        QVERIFY(f.fixture.notifier.messages.at(0).contains(u"CompiledLog.txt"_s));
        QVERIFY(f.fixture.notifier.messages.at(1).contains(u"BotLog4.txt"_s));

        // Writing works again, then fails again: told once more.
        QVERIFY(QFile::remove(f.path(u"Logs"_s)));
        f.fanout.WriteChatLog(u"Bob"_s, u"three"_s, SlotNumber(4), false, SessionId(1));
        QCOMPARE(contents(f.path(u"Logs/BotLog4.txt"_s)), QByteArray("3/7/24\t2:05:09 PM\tBob:\tthree\r\n"));
        QVERIFY(contents(f.path(u"Logs/CompiledLog.txt"_s)).endsWith("three\r\n"));
        QVERIFY(QFile::remove(f.path(u"Logs/CompiledLog.txt"_s)));
        // A folder bearing the file's name makes just the compiled log fail. The bot's log must
        // still receive "four", and the message count goes from 2 to 3.
        QVERIFY(QDir().mkpath(f.path(u"Logs/CompiledLog.txt"_s)));
        f.fanout.WriteChatLog(u"Bob"_s, u"four"_s, SlotNumber(4), false, SessionId(1));
        QCOMPARE(f.fixture.notifier.messages.size(), 3);
        QVERIFY(f.fixture.notifier.messages.at(2).contains(u"CompiledLog.txt"_s));
        QVERIFY(contents(f.path(u"Logs/BotLog4.txt"_s)).endsWith("four\r\n"));
    }

    // A log that is not a regular file is refused at once, by name: a FIFO
    // held the whole fleet in open() until someone read it. The other log
    // and the relay go on, and the odd file is left as it is.
    void oddLogFilesAreRefused_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<OddFile>("kind");
        QTest::addColumn<QString>("reason");
        for (const QString &log : {u"Logs/CompiledLog.txt"_s, u"Logs/BotLog4.txt"_s}) {
            const QString name = log.mid(5);
            QTest::newRow(qPrintable(name + u", FIFO"_s))
                << log << OddFile::Fifo << u"it is not a regular file"_s;
            QTest::newRow(qPrintable(name + u", device"_s))
                << log << OddFile::Device << u"it is not a regular file"_s;
            QTest::newRow(qPrintable(name + u", link to /dev/zero"_s))
                << log << OddFile::LinkToDevice << u"it is not a regular file"_s;
            QTest::newRow(qPrintable(name + u", folder"_s)) << log << OddFile::Folder << u"it is a folder"_s;
        }
    }
    void oddLogFilesAreRefused()
    {
        QFETCH(QString, log);
        QFETCH(OddFile, kind);
        QFETCH(QString, reason);
        LogFixture f;
        f.switchOn(true, true);
        QVERIFY(QDir().mkpath(f.path(u"Logs"_s)));
        const QString made = makeOddFile(f.path(log), kind);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        struct stat before = {};
        QCOMPARE(::lstat(QFile::encodeName(f.path(log)).constData(), &before), 0);

        f.fanout.WriteChatLog(u"Bob"_s, u"one"_s, SlotNumber(4), false, SessionId(1));
        f.fanout.WriteChatLog(u"Bob"_s, u"two"_s, SlotNumber(4), false, SessionId(1));
        QCOMPARE(f.fixture.world.journal.callsOf(WorldOperation::Say).size(), size_t(100));
        QCOMPARE(f.fixture.notifier.messages,
                 QStringList{u"The chat log %1 cannot be written (%2). Chat is still relayed; lines for this "
                             "log are lost until it can be written again."_s.arg(f.path(log), reason)});
        const QString other = log.contains(u"Compiled"_s) ? u"Logs/BotLog4.txt"_s : u"Logs/CompiledLog.txt"_s;
        QCOMPARE(contents(f.path(other)),
                 QByteArray("3/7/24\t2:05:09 PM\tBob:\tone\r\n3/7/24\t2:05:09 PM\tBob:\ttwo\r\n"));
        struct stat after = {};
        QCOMPARE(::lstat(QFile::encodeName(f.path(log)).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // On a real full disk the operator reads the system's reason, and the
    // log holds whole lines only: the piece of a line that still fitted is
    // taken back. Where it cannot be (an append-only log), the next line
    // starts on a line of its own instead of being glued to the piece.
    void fullDiskKeepsLinesWhole_data()
    {
        QTest::addColumn<bool>("appendOnly");
        QTest::newRow("log") << false;
        QTest::newRow("append-only log") << true;
    }
    void fullDiskKeepsLinesWhole()
    {
        QFETCH(bool, appendOnly);
        LogFixture f;
        f.switchOn(false, true);
        const QString logs = f.path(u"Logs"_s);
        QVERIFY(QDir().mkpath(logs));
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        const QString problem = mountSmallFileSystem(logs, 2 * page);
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
        const auto unmount = qScopeGuard([&] { unmountSmallFileSystem(logs); });
        // The log ends ten bytes short of its first page; a filler takes the
        // second, so the next line fits only in part.
        const QByteArray before = QByteArray(page - 12, 'x') + "\r\n";
        QFile log(f.path(u"Logs/BotLog4.txt"_s));
        QVERIFY(log.open(QIODevice::WriteOnly) && log.write(before) == before.size() && log.flush());
        if (appendOnly) {
            int flags = 0;
            QCOMPARE(::ioctl(log.handle(), FS_IOC_GETFLAGS, &flags), 0);
            flags |= FS_APPEND_FL;
            QCOMPARE(::ioctl(log.handle(), FS_IOC_SETFLAGS, &flags), 0);
        }
        log.close();
        QFile filler(f.path(u"Logs/filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(page, 'f')) == page &&
                filler.flush());
        filler.close();

        f.fanout.WriteChatLog(u"Bob"_s, u"this line does not fit"_s, SlotNumber(4), false, SessionId(1));
        const QByteArray piece = appendOnly ? QByteArray("3/7/24\t2:0") : QByteArray();
        QCOMPARE(contents(log.fileName()), before + piece);
        QCOMPARE(f.fixture.notifier.messages,
                 QStringList{u"The chat log %1 cannot be written (No space left on device). Chat is still "
                             "relayed; lines for this log are lost until it can be written again."_s.arg(
                                 log.fileName())});

        QVERIFY(filler.remove());
        f.fanout.WriteChatLog(u"Bob"_s, u"room again"_s, SlotNumber(4), false, SessionId(1));
        const QByteArray again = "3/7/24\t2:05:09 PM\tBob:\troom again\r\n";
        QCOMPARE(contents(log.fileName()), before + (appendOnly ? piece + "\r\n" : QByteArray()) + again);
        f.fanout.WriteChatLog(u"Bob"_s, u"room again"_s, SlotNumber(4), false, SessionId(1));
        QCOMPARE(contents(log.fileName()),
                 before + (appendOnly ? piece + "\r\n" : QByteArray()) + again + again);
        QCOMPARE(f.fixture.notifier.messages.size(), 1);
    }

    void heardLineReachesLogThroughNetwork()
    {
        // The whole road with the real clock: the line carries today's date.
        FleetFixture fixture;
        FleetHandlers network(fixture.fleet->parts());
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
            fixture.state().setBracketedBotName(slot, u"[Bot%1]"_s.arg(slot));
        fixture.fleet->panel().optLog_Click();
        fixture.fleet->panel().chkLogInd_Click(true);
        const QLocale locale = fixture.fleet->config().locale;
        const QString before = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
        fixture.raise(3, WorldEvent::ChatHeard,
                      {{WorldAttribute::ChatSession, 5},
                       {WorldAttribute::ChatMessage, u"hello"_s},
                       {WorldAttribute::AvatarName, u"Ann"_s}});
        const QString after = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
        const QList<QByteArray> fields = contents(fixture.fleet->dataPath(u"Logs/BotLog3.txt"_s)).split('\t');
        QCOMPARE(fields.size(), 4);
        QVERIFY(fields.at(0) == before.toLatin1() || fields.at(0) == after.toLatin1());
        QVERIFY(QTime::fromString(QString::fromLatin1(fields.at(1)), u"h:mm:ss AP"_s).isValid());
        QCOMPARE(fields.at(2), QByteArray("Ann:"));
        QCOMPARE(fields.at(3), QByteArray("hello\r\n"));
    }
};

TEVO_TEST_CLASS(ChatLogTest)
#include "chatlogtest.moc"
