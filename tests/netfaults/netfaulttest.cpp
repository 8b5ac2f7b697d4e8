#include "conversation.h"
#include "faultscene.h"
#include "linetimes.h"
#include "linkcut.h"
#include "processes.h"
#include "systemtools.h"
#include "testregistry.h"

#include "fleet/fleet.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Cut: a silent partition for the hold. KilledInCut: the same, and in it
// the universe dies (SIGKILL) and comes back on its address and port.
// Delayed: the line is slow both ways from the start; the hold is a watch.
// Stopped: the universe is sent SIGTERM.
enum class Fault { Cut, KilledInCut, Delayed, Stopped };

constexpr int DelayMs = 100;
constexpr int JitterMs = 20;
// A line that went silent is reported lost within 30 s, at the pump.
constexpr int SilentLossMs = 30000 + Fleet::EventPumpMs;
// A closed connection is seen at the next pump; the margin is for a busy
// machine.
constexpr int ClosedLossMs = Fleet::EventPumpMs + 500;
// A login once the universe answers again, and the pump that shows it.
constexpr int LoginMs = 2 * Fleet::EventPumpMs;
// Longer than a quiet line waits before it asks the universe for a sign of
// life, so a watch sees that asking too.
constexpr int RoundEveryMs = 20000;
// What a wait goes on for past its limit, so a late event is measured.
constexpr int OverrunMs = 10000;

bool isLossLine(const QString &line)
{
    return (line.startsWith(u"status: slot "_s) && line.endsWith(u" OFFLINE"_s)) ||
           line.contains(u"lost connection"_s) || line.contains(u"lot connection"_s);
}

bool isOnlineLine(const QString &line)
{
    return line.startsWith(u"status: slot "_s) && line.endsWith(u" ONLINE"_s);
}

QString lossLine(int slot, bool reconnect)
{
    return reconnect ? u"status: slot %1 OFFLINE"_s.arg(slot)
                     : u"message: Slot number %1 has lot connection to universe."_s.arg(slot);
}
} // namespace

Q_DECLARE_METATYPE(Fault)

// The universe and the fleet on two hosts of their own, with the line
// between them cut, slowed or ended for real. A bot must notice a line
// that went silent within its dead-line time and come back once it heals,
// must not give up a line that is only slow or briefly gone, and must lose
// nothing and double nothing that people say meanwhile.
class NetFaultTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString why = whyFaultsCannotRun(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void faultBetweenUniverseAndFleet_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("holdMs");
        // Every slot reported lost by then, after the fault; 0: none ever.
        QTest::addColumn<int>("lossWithinMs");
        // With --reconnect (and then back after a loss), or notifying.
        QTest::addColumn<bool>("reconnect");

        QTest::newRow("silent partition 60 s") << Fault::Cut << 60000 << SilentLossMs << true;
        QTest::newRow("partition 5 s") << Fault::Cut << 5000 << 0 << true;
        QTest::newRow("delay 100 ms jitter 20 ms") << Fault::Delayed << 120000 << 0 << true;
        QTest::newRow("universe killed in a partition")
            << Fault::KilledInCut << 20000 << SilentLossMs << true;
        QTest::newRow("universe stopped") << Fault::Stopped << 0 << ClosedLossMs << false;
    }

    void faultBetweenUniverseAndFleet()
    {
        QFETCH(Fault, fault);
        QFETCH(int, holdMs);
        QFETCH(int, lossWithinMs);
        QFETCH(bool, reconnect);
        const bool delayed = fault == Fault::Delayed;
        const bool cut = fault == Fault::Cut || fault == Fault::KilledInCut;

        FaultScene scene({reconnect, delayed ? DelayMs : 0, JitterMs});
        const QString error = scene.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        qInfo("set up and relaying after %lld ms", scene.now());
        if (delayed)
            checkDelay(scene);

        const qint64 faultAt = scene.now();
        startFault(scene, fault);
        if (QTest::currentTestFailed())
            return;
        hold(scene, faultAt, holdMs, lossWithinMs > 0);
        if (QTest::currentTestFailed())
            return;
        const qint64 healAt = scene.now();
        if (cut) {
            const QString healed = healLink(scene.net());
            QVERIFY2(healed.isEmpty(), qPrintable(healed));
        }

        if (lossWithinMs > 0) {
            qint64 lastLossAt = faultAt;
            awaitLoss(scene, faultAt, lossWithinMs, reconnect, lastLossAt);
            if (QTest::currentTestFailed())
                return;
            if (!reconnect) {
                checkUniverseExit(scene);
                return;
            }
            awaitReturn(scene, healAt, qMax(healAt, lastLossAt));
            if (QTest::currentTestFailed())
                return;
        }

        scene.talk().sayRound(u"after"_s);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         scene.talk().update();
                         return scene.talk().allHeard();
                     },
                     30000),
                 qPrintable(scene.talk().mismatch()));
        QVERIFY(scene.talk().settle());
        QVERIFY2(scene.talk().mismatch().isEmpty(), qPrintable(scene.talk().mismatch()));
        if (lossWithinMs == 0) {
            const auto loss = scene.fleetLines().first(isLossLine, faultAt);
            QVERIFY2(!loss, qPrintable(loss ? loss->text : QString()));
        }
        reportRounds(scene, faultAt, cut ? healAt : -1);
    }

private:
    // The line is as slow as asked: a handshake from the fleet's side
    // takes both ways' delay.
    void checkDelay(FaultScene &scene)
    {
        qint64 fastest = -1;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const qint64 roundTrip = scene.linkRoundTripMs();
            QVERIFY(roundTrip >= 0);
            fastest = fastest < 0 ? roundTrip : qMin(fastest, roundTrip);
        }
        qInfo("link round trip %lld ms (fastest of three handshakes)", fastest);
        QVERIFY2(fastest >= 2 * (DelayMs - JitterMs), qPrintable(u"round trip %1 ms"_s.arg(fastest)));
    }

    void startFault(FaultScene &scene, Fault fault)
    {
        if (fault == Fault::Cut || fault == Fault::KilledInCut) {
            const QString cutError = cutLink(scene.net());
            QVERIFY2(cutError.isEmpty(), qPrintable(cutError));
        }
        if (fault == Fault::KilledInCut) {
            // The dying universe's goodbyes are dropped too; the people,
            // on its side, see it go and join the new one.
            QVERIFY(scene.universe().restart());
            const QString error = scene.joinPeople();
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        if (fault == Fault::Stopped)
            scene.universe().program().process().terminate();
    }

    // Waits out the fault's length, the thing under test, watching the
    // fleet: with a loss to come no slot may claim to be online meanwhile;
    // without one no slot may be reported lost, while people talk in
    // rounds.
    void hold(FaultScene &scene, qint64 faultAt, int holdMs, bool lossExpected)
    {
        const qint64 endAt = faultAt + holdMs;
        qint64 nextRoundAt = faultAt;
        int round = 0;
        while (scene.now() < endAt) {
            if (!lossExpected && scene.now() >= nextRoundAt) {
                scene.talk().sayRound(u"during %1"_s.arg(++round));
                nextRoundAt += RoundEveryMs;
            }
            const qint64 untilAt = lossExpected ? endAt : qMin(nextRoundAt, endAt);
            const auto wrong = [&] {
                return scene.fleetLines().first(lossExpected ? isOnlineLine : isLossLine, faultAt);
            };
            (void)QTest::qWaitFor(
                [&] {
                    scene.talk().update();
                    return wrong().has_value();
                },
                int(qMax<qint64>(untilAt - scene.now(), 0)));
            const auto seen = wrong();
            QVERIFY2(!seen, qPrintable(u"%1 ms into the fault: %2"_s.arg(seen ? seen->atMs - faultAt : 0)
                                           .arg(seen ? seen->text : QString())));
        }
    }

    // Every slot reports the loss in time; lastAt becomes when the last did.
    void awaitLoss(FaultScene &scene, qint64 faultAt, int lossWithinMs, bool reconnect, qint64 &lastAt)
    {
        for (const int slot : FaultScene::Slots) {
            const QString line = lossLine(slot, reconnect);
            (void)QTest::qWaitFor([&] { return scene.fleetLines().first(line, faultAt).has_value(); },
                                  int(qMax<qint64>(faultAt + lossWithinMs + OverrunMs - scene.now(), 0)));
            const auto seen = scene.fleetLines().first(line, faultAt);
            QVERIFY2(seen, qPrintable(u"no \"%1\"; the fleet said: %2"_s.arg(
                               line, scene.fleet().lines().join(u" | "_s))));
            qInfo("slot %d reported lost %lld ms after the fault", slot, seen->atMs - faultAt);
            QVERIFY2(seen->atMs - faultAt <= lossWithinMs,
                     qPrintable(u"slot %1 lost after %2 ms"_s.arg(slot).arg(seen->atMs - faultAt)));
            lastAt = qMax(lastAt, seen->atMs);
        }
    }

    // Each slot is back within one reconnect tick of the heal, or of its
    // loss when that came later.
    void awaitReturn(FaultScene &scene, qint64 healAt, qint64 retryFromAt)
    {
        const qint64 limitAt = retryFromAt + Fleet::ReconnectMs + LoginMs;
        const QString error = scene.awaitBots(healAt, int(limitAt + OverrunMs - scene.now()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const int slot : FaultScene::Slots) {
            const auto online = scene.fleetLines().first(u"status: slot %1 ONLINE"_s.arg(slot), healAt);
            QVERIFY(online);
            qInfo("slot %d online %lld ms after the heal", slot, online->atMs - healAt);
            QVERIFY2(
                online->atMs <= limitAt,
                qPrintable(u"slot %1 online %2 ms after the heal"_s.arg(slot).arg(online->atMs - healAt)));
        }
    }

    void checkUniverseExit(FaultScene &scene)
    {
        QProcess &universe = scene.universe().program().process();
        QVERIFY(QTest::qWaitFor([&] { return universe.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(universe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(universe.exitCode(), 0);
    }

    // When the relay brought each round; after a cut, rounds said in it
    // must not have crossed it before the heal.
    void reportRounds(FaultScene &scene, qint64 faultAt, qint64 healAt)
    {
        for (const QString &round : scene.talk().rounds()) {
            const Conversation::RoundTimes times = scene.talk().times(round);
            const bool inCut = healAt >= 0 && times.saidMs >= faultAt && times.saidMs < healAt;
            const QString afterHeal =
                inCut ? u", %1 ms after the heal"_s.arg(times.lastHeardMs - healAt) : QString();
            qInfo("round \"%s\", said %lld ms %s the fault began: heard %lld to %lld ms after it was said%s",
                  qPrintable(round), qAbs(times.saidMs - faultAt),
                  times.saidMs < faultAt ? "before" : "after", times.firstHeardMs - times.saidMs,
                  times.lastHeardMs - times.saidMs, qPrintable(afterHeal));
            if (inCut)
                QVERIFY2(times.firstHeardMs >= healAt, qPrintable(round + u" crossed the cut"_s));
        }
    }
};

TEVO_TEST_CLASS(NetFaultTest)
#include "netfaulttest.moc"
