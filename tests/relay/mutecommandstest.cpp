#include "relayfixture.h"
#include "testregistry.h"

#include "avatars/following.h"
#include "relay/commanddispatcher.h"
#include "relay/private/mutecommands.h"
#include "storage/ansitext.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {
// Entries are numbered from 1. Asking for more than are filled is fine: the free ones come back as
// empty texts, so a comparison also shows names left behind past the expected end.
QStringList entries(const MuteList &list, int count)
{
    QStringList out;
    for (int k = 1; k <= count; ++k)
        out << list.entry(k);
    return out;
}

// The file has one line for each of the list's entries, filled or not, each ending in CR LF. For A
// and C that is "A", "C" and then 98 blank lines. The Latin-1 conversion is enough because the
// names compared this way are plain ASCII.
QByteArray fileWith(const QStringList &names)
{
    QByteArray expected;
    for (int k = 0; k < MuteList::Capacity; ++k)
        expected += (k < names.size() ? names.at(k).toLatin1() : QByteArray()) + "\r\n";
    return expected;
}

// The marker text keeps a file that is not there apart from one that is there but empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class MuteCommandsTest final : public QObject
{
    Q_OBJECT

private slots:
    // Each row: starting names, the commands the owner Ann says to slot 2,
    // the replies, and the list (and file) afterwards.
    void commands_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("mute") << QStringList{} << QStringList{u"#mute_Bob"_s}
                              << QStringList{u"Successfully muted Bob"_s} << QStringList{u"Bob"_s};
        // The word "me" stands for the speaker, here Ann. X stays in the list throughout, which
        // shows that unmuting takes out the named entry and not simply the first.
        QTest::newRow("me mutes and unmutes the speaker")
            << QStringList{u"X"_s} << QStringList{u"#mute_me"_s, u"#unmute_me"_s}
            << QStringList{u"Successfully muted Ann"_s, u"Succesfully unmuted Ann"_s} << QStringList{u"X"_s};
        // Only the lower-case "me" stands for the speaker. "Me" is muted as an ordinary name.
        QTest::newRow("Me is a name") << QStringList{} << QStringList{u"#mute_Me"_s}
                                      << QStringList{u"Successfully muted Me"_s} << QStringList{u"Me"_s};
        QTest::newRow("letter case differs")
            << QStringList{u"Bob"_s} << QStringList{u"#unmute_bob"_s}
            << QStringList{u"Failure. Unable to locate bob"_s} << QStringList{u"Bob"_s};
        // Muting a name that is already listed is not refused. The list briefly holds Bob twice,
        // and one unmute leaves the other, so Bob is still muted although the reply says
        // otherwise.
        QTest::newRow("duplicate takes a second entry, unmute removes one")
            << QStringList{u"Bob"_s} << QStringList{u"#mute_Bob"_s, u"#unmute_Bob"_s}
            << QStringList{u"Successfully muted Bob"_s, u"Succesfully unmuted Bob"_s}
            << QStringList{u"Bob"_s};
        // Later names move up by one, so the filled entries stay together at the start of the list
        // and of the file.
        QTest::newRow("unmute closes the gap")
            << QStringList{u"A"_s, u"B"_s, u"C"_s} << QStringList{u"#unmute_B"_s}
            << QStringList{u"Succesfully unmuted B"_s} << QStringList{u"A"_s, u"C"_s};
        QTest::newRow("unmute of an absent name")
            << QStringList{u"A"_s} << QStringList{u"#unmute_Zed"_s}
            << QStringList{u"Failure. Unable to locate Zed"_s} << QStringList{u"A"_s};
        // Everything after the first underscore is the name, with outer spaces kept. The reply
        // shows two spaces in a row: its own and the name's first.
        QTest::newRow("name with spaces kept")
            << QStringList{} << QStringList{u"#mute_ Sp ace "_s}
            << QStringList{u"Successfully muted  Sp ace "_s} << QStringList{u" Sp ace "_s};
    }
    void commands()
    {
        QFETCH(QStringList, start);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, replies);
        QFETCH(QStringList, after);
        CommandFixture commands;
        FleetFixture &fixture = commands.fixture;
        fixture.fillSlot(2);
        fixture.state().slot(2).Roster.insert(u"Ann"_s, 1002, 8);
        // These names go straight into the list and nothing is saved, so a file found later was
        // written by a command.
        for (const QString &name : start)
            fixture.state().Mutes.add(name);
        for (const QString &line : lines)
            commands.dispatcher.dispatch(SessionId(8), line, u"Ann"_s, SlotNumber(2));

        QStringList expected;
        for (const QString &reply : replies)
            expected << u"2:Whisper:8:"_s + reply;
        QCOMPARE(fixture.world.spoken(), expected);
        // The expected list is built by adding the names in order to a fresh MuteList, and the two
        // are then compared over the full capacity.
        QCOMPARE(entries(fixture.state().Mutes, MuteList::Capacity), entries(
                                                                         [&] {
                                                                             MuteList list;
                                                                             for (const QString &name : after)
                                                                                 list.add(name);
                                                                             return list;
                                                                         }(),
                                                                         MuteList::Capacity));
        const QString path = fixture.fleet->dataPath(u"MuteList.txt"_s);
        // A command that found nothing to change leaves the file unwritten.
        const bool changed = !replies.last().startsWith(u"Failure"_s);
        QCOMPARE(readFile(path), changed ? fileWith(after) : QByteArray("<missing>"));
        QVERIFY(fixture.notifier.messages.isEmpty());
    }

    void fullList()
    {
        FleetFixture fixture;
        for (int k = 1; k <= MuteList::Capacity; ++k)
            fixture.state().Mutes.add(u"N%1"_s.arg(k));
        MuteAvatar(*fixture.fleet, *fixture.fleet, SessionId(4), SlotNumber(1), u"Ann"_s, u"Bob"_s);
        QCOMPARE(fixture.world.spoken(),
                 QStringList{u"1:Whisper:4:Failure. You can only mute 100 people."_s});
        QVERIFY(!fixture.state().Mutes.contains(u"Bob"_s));
        QVERIFY(!QFile::exists(fixture.fleet->dataPath(u"MuteList.txt"_s)));

        // One free entry: the hundredth name fits, and the file has 100 lines.
        fixture.state().Mutes.removeAt(50);
        fixture.world.journal.clear();
        MuteAvatar(*fixture.fleet, *fixture.fleet, SessionId(4), SlotNumber(1), u"Ann"_s, u"Bob"_s);
        QCOMPARE(fixture.world.spoken(), QStringList{u"1:Whisper:4:Successfully muted Bob"_s});
        QCOMPARE(fixture.state().Mutes.entry(100), u"Bob"_s);
        const QByteArray file = readFile(fixture.fleet->dataPath(u"MuteList.txt"_s));
        QCOMPARE(file.count("\r\n"), 100);
        QVERIFY(file.endsWith("N100\r\nBob\r\n"));
    }

    // Every "Successfully muted" must hold after the reload from the file:
    // a name the file cannot hold exactly is refused and nothing changes.
    void muteHoldsOnlyWhatTheFileCanHold_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("held");
        QTest::newRow("C locale writes UTF-8") << QByteArray("C") << u"Zo\u00eb"_s << true;
        QTest::newRow("UTF-8 locale") << QByteArray("C.UTF-8") << u"\u0416\u2603"_s << true;
        QTest::newRow("Latin-1 holds Zoë") << QByteArray("de_DE.ISO-8859-1") << u"Zo\u00eb"_s << true;
        QTest::newRow("Latin-1 lacks Zhe") << QByteArray("de_DE.ISO-8859-1") << u"Ivan\u0416"_s << false;
        QTest::newRow("line break") << QByteArray("C") << u"Ann\nBob"_s << false;
    }
    void muteHoldsOnlyWhatTheFileCanHold()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, name);
        QFETCH(bool, held);
        const QByteArray saved = std::setlocale(LC_CTYPE, nullptr);
        const auto restore = qScopeGuard([&] { std::setlocale(LC_CTYPE, saved.constData()); });
        if (!std::setlocale(LC_CTYPE, locale.constData()))
            QSKIP("locale not installed (scripts/install-deps.sh builds it)");
        FleetFixture fixture;
        fixture.state().Mutes.add(u"A"_s);
        MuteAvatar(*fixture.fleet, *fixture.fleet, SessionId(4), SlotNumber(1), u"Ann"_s, name);
        const QString path = fixture.fleet->dataPath(u"MuteList.txt"_s);
        if (held) {
            QCOMPARE(fixture.world.spoken(), QStringList{u"1:Whisper:4:Successfully muted "_s + name});
            QVERIFY(fixture.state().Mutes.contains(name));
            QCOMPARE(AnsiText::splitLines(readFile(path)).at(1), name);
            UnmuteAvatar(*fixture.fleet, *fixture.fleet, SessionId(4), SlotNumber(1), u"Ann"_s, name);
            QVERIFY(!fixture.state().Mutes.contains(name));
        } else {
            QCOMPARE(fixture.world.spoken(), QStringList{u"1:Whisper:4:Failure. Unable to mute "_s + name});
            QCOMPARE(entries(fixture.state().Mutes, 2), (QStringList{u"A"_s, QString()}));
            QVERIFY(!QFile::exists(path));
        }
        QVERIFY(fixture.notifier.messages.isEmpty());
    }

    // A list that was there but could not be read is never written over.
    void unreadableListIsNotWrittenOver()
    {
        FleetFixture fixture;
        const QString path = fixture.fleet->dataPath(u"MuteList.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(TextFile::MaxBytes + 1, 'x'));
        file.close();
        fixture.fleet->Form_Load();
        QCOMPARE(fixture.notifier.messages.size(), 1);
        QVERIFY(fixture.notifier.messages.at(0).startsWith(path + u" could not be read ("_s));

        MuteAvatar(*fixture.fleet, *fixture.fleet, SessionId(4), SlotNumber(1), u"Ann"_s, u"Bob"_s);
        QCOMPARE(fixture.world.spoken(), QStringList{u"1:Whisper:4:Successfully muted Bob"_s});
        QVERIFY(fixture.state().Mutes.contains(u"Bob"_s));
        QCOMPARE(QFileInfo(path).size(), TextFile::MaxBytes + 1);
        QCOMPARE(fixture.notifier.messages.size(), 2);
        QVERIFY(fixture.notifier.messages.at(1).startsWith(u"The mute list was not saved to "_s + path));
    }

    void unwritableFileKeepsTheChange()
    {
        FleetFixture fixture;
        const QString path = fixture.fleet->dataPath(u"MuteList.txt"_s);
        // A folder in the file's place cannot be replaced, even by root.
        QVERIFY(QDir().mkpath(path));
        fixture.state().Mutes.add(u"A"_s);
        MuteAvatar(*fixture.fleet, *fixture.fleet, SessionId(4), SlotNumber(1), u"Ann"_s, u"Bob"_s);
        QCOMPARE(fixture.world.spoken(), QStringList{u"1:Whisper:4:Successfully muted Bob"_s});
        QCOMPARE(entries(fixture.state().Mutes, 3), (QStringList{u"A"_s, u"Bob"_s, QString()}));
        QCOMPARE(fixture.notifier.messages.size(), 1);
        QVERIFY(fixture.notifier.messages.at(0).startsWith(u"The mute list could not be saved to "_s + path));

        UnmuteAvatar(*fixture.fleet, *fixture.fleet, SessionId(4), SlotNumber(1), u"Ann"_s, u"A"_s);
        QCOMPARE(entries(fixture.state().Mutes, 2), (QStringList{u"Bob"_s, QString()}));
        QCOMPARE(fixture.notifier.messages.size(), 2);
    }
};

TEVO_TEST_CLASS(MuteCommandsTest)
#include "mutecommandstest.moc"
