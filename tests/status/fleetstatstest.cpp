/*
 * Checks the fleet's statistics at two levels. Some tests drive a StatusFleet with chat, logins,
 * losses and timer ticks and read the counts back from its Stats; the others feed MinuteCounter
 * and MinuteHistory directly with chosen times. Time is a plain millisecond number that the tests
 * move forward themselves through nowMs or an argument, so no test waits and each expected value
 * is exact.
 */
#include "statusfleet.h"
#include "testregistry.h"

#include "fleet/minutecounter.h"
#include "fleet/minutehistory.h"

#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

class FleetStatsTest final : public QObject
{
    Q_OBJECT

private slots:
    // The counters are fed from inside the relay, the dispatcher and the
    // fleet; this runs each path as the world would raise it.
    void relayCommandsAndWhispersCountWhereTheyHappen()
    {
        StatusFleet f;
        f.login(1);
        f.login(2);
        f.arrive(1, u"Ann"_s, 11);
        f.arrive(2, u"Bob"_s, 12);

        f.say(1, u"Ann"_s, 11, u"hello"_s);
        f.say(1, u"Ann"_s, 11, u"again"_s);
        f.say(1, u"[Bot2]"_s, 99, u"Bob:      hi"_s); // the fleet's own bot: not heard
        f.state().Mutes.add(u"Cleo"_s);
        f.arrive(1, u"Cleo"_s, 13);
        f.say(1, u"Cleo"_s, 13, u"muted"_s); // heard, not relayed
        f.say(2, u"Bob"_s, 12, u"#who"_s);
        f.say(2, u"Bob"_s, 12, u"#whisper_Ann_psst"_s);
        f.say(2, u"Bob"_s, 12, u"#nonsense"_s); // no command: not counted

        const FleetStats &stats = f.state().Stats;
        // Slot 1 heard "hello", "again" and Cleo's line, but Cleo is muted, so two were relayed.
        // Bob's lines all start with # and add nothing to slot 2's heard lines, not even the
        // unknown command.
        QCOMPARE(stats.slot(SlotNumber(1)).linesHeard, 3u);
        QCOMPARE(stats.slot(SlotNumber(1)).linesRelayed, 2u);
        QCOMPARE(stats.slot(SlotNumber(2)).linesHeard, 0u);
        QCOMPARE(stats.slot(SlotNumber(2)).whispers, 1u);
        QCOMPARE(stats.commands(), (QMap<QString, quint64>{{u"who"_s, 1}, {u"whisper"_s, 1}}));
        QCOMPARE(stats.slot(SlotNumber(1)).heardLastMinute.lastMinute(f.nowMs), 3);
    }

    void lossesReconnectsAndTimeInState()
    {
        StatusFleet f;
        f.fleet().panel().chkReconnect_Click();
        QVERIFY(!f.state().Stats.slot(SlotNumber(4)).online);
        // Moves the clock before the login, so that stateSinceMs can match only if the login
        // itself stamped it.
        f.nowMs += 5000;
        f.login(4);
        QVERIFY(f.state().Stats.slot(SlotNumber(4)).online);
        QCOMPARE(f.state().Stats.slot(SlotNumber(4)).stateSinceMs, f.nowMs);

        f.nowMs += 7000;
        f.fixture.raise(4, WorldEvent::WorldConnectionLost, {{WorldAttribute::DisconnectReason, 40}});
        // A reference into the live statistics: the checks after the timer and the second loss
        // read the new values through it.
        const SlotStats &slot = f.state().Stats.slot(SlotNumber(4));
        QVERIFY(!slot.online);
        QCOMPARE(slot.stateSinceMs, f.nowMs);
        QVERIFY(slot.lastLoss);
        QCOMPARE(slot.lastLoss->reason, u"Lost connection to world. Bot was ejected."_s);

        f.fleet().timReconnect_Timer();
        QCOMPARE(slot.reconnects, 1u);
        QVERIFY(slot.online);
        // The slot is online again, so this is a second loss, and its reason must replace the
        // first one.
        f.fixture.raise(4, WorldEvent::UniverseConnectionLost);
        QCOMPARE(slot.lastLoss->reason, u"Lost connection to universe."_s);
    }

    void pumpLagIsHowLateTheTickCame()
    {
        StatusFleet f;
        // The first tick has no earlier one to be measured against, so its lag is 0.
        f.fleet().timAWWait_Timer();
        QCOMPARE(f.state().Stats.pumpLagSeconds(), 0.0);
        f.nowMs += Fleet::EventPumpMs + 250;
        f.fleet().timAWWait_Timer();
        QCOMPARE(f.state().Stats.pumpLagSeconds(), 0.25);
        // The lag describes the latest tick alone: the 250 ms from before must be gone, and being
        // 10 ms early must not give a negative lag.
        f.nowMs += Fleet::EventPumpMs - 10; // early counts as on time
        f.fleet().timAWWait_Timer();
        QCOMPARE(f.state().Stats.pumpLagSeconds(), 0.0);
        QCOMPARE(f.state().Stats.pumpTicks(), 3u);
    }

    void minuteCounterForgetsOldSeconds()
    {
        MinuteCounter counter;
        counter.add(0);
        counter.add(500);
        counter.add(30000);
        QCOMPARE(counter.lastMinute(30000), 3);
        QCOMPARE(counter.lastMinute(59999), 3);
        // At 60000 the window covers seconds 1 to 60. The two lines at 0 and 500 share second 0
        // and leave together, while the one at second 30 stays.
        QCOMPARE(counter.lastMinute(60000), 1); // the first second has gone
        counter.add(120000);                    // reuses the first second's bucket
        // Second 120 falls on the same bucket as second 0. Its old count of 2 must be dropped
        // first, or this would give 3.
        QCOMPARE(counter.lastMinute(120000), 1);
        QCOMPARE(counter.lastMinute(1000000), 0);
    }

    // An hour of minutes, oldest first: a bucket that came round again
    // forgets its old minute, and a long quiet time reads as zeros.
    void minuteHistoryKeepsTheLastHour()
    {
        constexpr qint64 Minute = 60000;
        MinuteHistory history;
        history.add(0);
        history.add(Minute - 1);
        history.add(5 * Minute + 10);
        std::array<quint32, 60> counts = history.perMinute(5 * Minute + 20);
        QCOMPARE(counts.at(59), 1u); // the minute under way
        // A minute's place is 59 less its age in minutes: minute 0 seen from minute 5 stands at
        // 54.
        QCOMPARE(counts.at(54), 2u); // five minutes before it
        QCOMPARE(std::accumulate(counts.begin(), counts.end(), 0u), 3u);

        counts = history.perMinute(59 * Minute);
        QCOMPARE(counts.at(0), 2u); // an hour back, still in
        counts = history.perMinute(60 * Minute);
        QCOMPARE(counts.at(0), 0u); // gone
        QCOMPARE(counts.at(59 - 55), 1u);

        history.add(60 * Minute + 1); // takes the first minute's bucket
        counts = history.perMinute(60 * Minute + 2);
        QCOMPARE(counts.at(59), 1u);
        // What remains is minute 5 and minute 60. The two lines of minute 0 were cleared when its
        // bucket was taken over.
        QCOMPARE(std::accumulate(counts.begin(), counts.end(), 0u), 2u);
        counts = history.perMinute(1000 * Minute);
        QCOMPARE(std::accumulate(counts.begin(), counts.end(), 0u), 0u);
    }

    void relayedLinesFillTheHour()
    {
        StatusFleet f;
        f.login(1);
        f.login(2);
        f.arrive(1, u"Ann"_s, 11);
        f.say(1, u"Ann"_s, 11, u"one"_s);
        // A shift by whole minutes keeps the position within the minute, so the first line is
        // exactly three places back, at 56, wherever the clock started.
        f.nowMs += 3 * 60000;
        f.say(1, u"Ann"_s, 11, u"two"_s);
        f.say(1, u"Ann"_s, 11, u"three"_s);
        const auto counts = f.state().Stats.slot(SlotNumber(1)).relayedPerMinute.perMinute(f.nowMs);
        QCOMPARE(counts.at(59), 2u);
        QCOMPARE(counts.at(56), 1u);
    }
};

TEVO_TEST_CLASS(FleetStatsTest)
#include "fleetstatstest.moc"
