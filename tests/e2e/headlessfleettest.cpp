#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

#include <memory>

class HeadlessFleetTest final : public QObject
{
    Q_OBJECT

private slots:
    void botsOfTwoSlotsArriveInTheirWorlds()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient alpha;
        PersonClient beta;
        QVERIFY(alpha.join(universe.port(), 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha")));
        QVERIFY(beta.join(universe.port(), 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta")));

        // The slot numbers leave a gap, 1 and 3, so "all" has to log in the slots that are
        // configured and not simply count upwards.
        TestFleet fleet({slotIn(1, 1001, QStringLiteral("ann-priv"), QStringLiteral("Relay1"),
                                QStringLiteral("Alpha"), QStringLiteral("Near Alpha"), universe.port()),
                         slotIn(3, 1002, QStringLiteral("bob-priv"), QStringLiteral("Relay3"),
                                QStringLiteral("Beta"), QStringLiteral("Near Beta"), universe.port())},
                        {QStringLiteral("--login"), QStringLiteral("all")});
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 1 ONLINE")));
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 3 ONLINE")));

        // The inner lambda copies the name, so the filter stays valid after the call that made it.
        const auto named = [](const QString &name) {
            return
                [name](const QJsonObject &e) { return e.value(QStringLiteral("name")).toString() == name; };
        };
        QJsonObject arrived =
            alpha.waitForEvent(QStringLiteral("avatar_add"), named(QStringLiteral("[Relay1]")));
        // The bot's avatar carries the citizen number its slot was set up with.
        QCOMPARE(arrived.value(QStringLiteral("privilege")).toInt(), 1001);
        QVERIFY(
            !beta.waitForEvent(QStringLiteral("avatar_add"), named(QStringLiteral("[Relay3]"))).isEmpty());
        // Each bot stands in its own world only: the server handled Relay3's
        // arrival before Beta saw it, so Alpha would have it by a round trip.
        QVERIFY(alpha.ping());
        // With a timeout of 0 this looks only at events already received, which the ping just
        // above makes sufficient.
        QVERIFY(
            alpha.waitForEvent(QStringLiteral("avatar_add"), named(QStringLiteral("[Relay3]")), 0).isEmpty());

        QCOMPARE(fleet.program().terminate(), 0);
        // The avatar must also leave the world once the program has ended, not linger there.
        QVERIFY(!alpha.waitForEvent(QStringLiteral("avatar_delete"), named(QStringLiteral("[Relay1]")))
                     .isEmpty());
    }

    void badOptionsAndUnreachableUniverse()
    {
        TestFleet badList({}, {QStringLiteral("--login"), QStringLiteral("0,3")});
        // The program has to end by itself here, within five seconds; exitCode means nothing
        // before that.
        QVERIFY(badList.program().process().waitForFinished(5000));
        QCOMPARE(badList.program().process().exitCode(), 2);

        // A universe that is not there: the login fails with a message and
        // the program goes on running.
        TestFleet unreachable({slotIn(2, 1001, QStringLiteral("x"), QStringLiteral("R"),
                                      QStringLiteral("Alpha"), QStringLiteral("Near Alpha"), 1)},
                              {QStringLiteral("--login"), QStringLiteral("2")});
        QVERIFY(unreachable.program().waitForLine(QStringLiteral("message: Login failed. Error: 10")));
        // Checked after the failure message, so it shows that the failed login did not end the
        // program. The exit code 0 below then shows that it still shuts down in order.
        QCOMPARE(unreachable.program().process().state(), QProcess::Running);
        QCOMPARE(unreachable.program().terminate(), 0);
    }

    // A fleet with nothing to log in still says that it runs, in one line
    // that tells how to log bots in.
    void nothingToLogInIsSaid_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::newRow("no --login") << QStringList{}
                                    << QStringLiteral(
                                           "note: running with 0 bots; --login SLOTS or --login all "
                                           "logs slots in");
        QTest::newRow("--login all, nothing set up")
            << QStringList{QStringLiteral("--login"), QStringLiteral("all")}
            << QStringLiteral("note: running with 0 bots; no slot has all the details a login needs: set "
                              "them up with --set, then --login all logs them in");
    }
    void nothingToLogInIsSaid()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        TestFleet fleet({}, arguments);
        QVERIFY(fleet.program().waitForLine(line));
        QCOMPARE(fleet.program().terminate(), 0);
        QCOMPARE(fleet.program().lines().count(line), 1);
        QVERIFY(!fleet.program().lines().join(u'\n').contains(QStringLiteral("message: ")));
    }

    // A bot lost while the fleet notifies: its slot is named once, then the
    // message follows.
    void aLossIsToldUnderOneStatusLine()
    {
        auto universe = std::make_unique<TestUniverse>(e2eUniverseConfig());
        QVERIFY(universe->port() != 0);
        TestFleet fleet({slotIn(4, 1001, QStringLiteral("ann-priv"), QStringLiteral("Relay4"),
                                QStringLiteral("Alpha"), QStringLiteral("Near Alpha"), universe->port())},
                        {QStringLiteral("--login"), QStringLiteral("4")});
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 4 ONLINE")));
        universe.reset(); // the server goes away: the bot's line closes
        const QString message =
            fleet.program().lineStartingWith(QStringLiteral("message: Slot number 4 has lo"));
        QVERIFY(!message.isEmpty());
        // Ending the program writes out whatever it still had to say.
        QCOMPARE(fleet.program().terminate(), 0);
        const QStringList lines = fleet.program().lines();
        QCOMPARE(lines.count(QStringLiteral("status: slot 4 OFFLINE")), 1);
        QCOMPARE(lines.indexOf(QStringLiteral("status: slot 4 OFFLINE")) + 1, lines.indexOf(message));
    }
};

TEVO_TEST_CLASS(HeadlessFleetTest)
#include "headlessfleettest.moc"
