/*
 * Runs the program with immediate event handling and compares, line by line, what two speakers in
 * Alpha said with what Dan hears in Beta. A second slot checks that an unknown mode name is
 * refused at startup. Each slot builds its own fleet, and the second needs neither a universe nor
 * a configured slot.
 */
#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// The immediate relay mode over real processes: every line two people say
// in one world reaches the other world exactly once, each speaker's lines
// in the order spoken.
class ImmediateRelayTest final : public QObject
{
    Q_OBJECT

private slots:
    void relaysEveryLineOnceInOrder()
    {
        TestUniverse universe(e2eUnlimitedUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient cleo;
        PersonClient eve;
        PersonClient dan;
        QVERIFY(cleo.join(universe.port(), 1003, u"cleo-pw"_s, u"Alpha"_s));
        QVERIFY(eve.join(universe.port(), 1005, u"eve-pw"_s, u"Alpha"_s));
        QVERIFY(dan.join(universe.port(), 1004, u"dan-pw"_s, u"Beta"_s));
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Near Alpha"_s, universe.port()),
             slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Beta"_s, u"Near Beta"_s, universe.port())},
            {u"--login"_s, u"all"_s, u"--events"_s, u"immediate"_s});
        QVERIFY(fleet.program().waitForLine(u"status: slot 1 ONLINE"_s));
        QVERIFY(fleet.program().waitForLine(u"status: slot 2 ONLINE"_s));
        // Once this line has crossed, both bots are known to relay, so none of the counted lines
        // can be lost to a fleet still starting up.
        dan.say(u"ready"_s);
        QVERIFY(cleo.waitForChat(u"say"_s, u"[Relay1]"_s, u"Dan:      ready"_s));

        // Rounds small enough that no speaker floods the bot.
        constexpr int Rounds = 8;
        constexpr int PerRound = 10;
        QStringList expectedCleo;
        QStringList expectedEve;
        for (int round = 0; round < Rounds; ++round) {
            for (int i = 0; i < PerRound; ++i) {
                // Numbers run on across rounds, so each text is unique: round 3, i 4 gives 34, and
                // the last is 79.
                const int n = round * PerRound + i;
                cleo.say(u"c%1"_s.arg(n));
                eve.say(u"e%1"_s.arg(n));
                expectedCleo << u"Cleo:      c%1"_s.arg(n);
                expectedEve << u"Eve:      e%1"_s.arg(n);
            }
            // Waiting for the last line of both speakers keeps at most 20 lines under way at a
            // time.
            QVERIFY(dan.waitForChat(u"say"_s, u"[Relay2]"_s, expectedCleo.last()));
            QVERIFY(dan.waitForChat(u"say"_s, u"[Relay2]"_s, expectedEve.last()));
        }
        // A last line from Dan's side comes back after anything late.
        cleo.say(u"end"_s);
        QVERIFY(dan.waitForChat(u"say"_s, u"[Relay2]"_s, u"Cleo:      end"_s));
        QStringList heardCleo;
        QStringList heardEve;
        for (const QString &text : dan.chatTexts(u"say"_s)) {
            // The prefix includes the first letter of the counted texts, so "Cleo:      end" is
            // left out, as is anything else Dan heard.
            if (text.startsWith(u"Cleo:      c"_s))
                heardCleo << text;
            else if (text.startsWith(u"Eve:      e"_s))
                heardEve << text;
        }
        // Comparing whole lists catches a missing, doubled or swapped line alike. The speakers are
        // compared apart because the order between them is not fixed.
        QCOMPARE(heardCleo, expectedCleo);
        QCOMPARE(heardEve, expectedEve);
        QCOMPARE(fleet.program().terminate(), 0);
    }

    void unknownEventModeIsRefused()
    {
        TestFleet fleet({}, {u"--events"_s, u"sometimes"_s});
        QVERIFY(fleet.program().waitForLine(
            u"tevo-phonebot: --events takes pump or immediate, not \"sometimes\""_s));
        // The message is printed before the process is gone, so the state is polled; only then is
        // the exit code valid.
        QTRY_COMPARE(fleet.program().process().state(), QProcess::NotRunning);
        QCOMPARE(fleet.program().process().exitCode(), 2);
    }
};

TEVO_TEST_CLASS(ImmediateRelayTest)
#include "immediatetest.moc"
