#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

namespace {
const QString Heard = QStringLiteral("Ann:      heard once");

QJsonObject arrivalOf(PersonClient &person, const QString &bot)
{
    return person.waitForEvent(QStringLiteral("avatar_add"), [&](const QJsonObject &e) {
        return e.value(QStringLiteral("name")).toString() == bot;
    });
}

// Two bots of Ann's in Alpha and one in Beta; the slots to log in at start.
// The cases are about the pump's turns, so the fleet keeps it.
TestFleet warmFleet(quint16 port, const QString &login, const QString &welcome)
{
    const QString ownerPassword = QStringLiteral("ann-priv");
    return TestFleet({slotIn(1, 1001, ownerPassword, QStringLiteral("Warm1"), QStringLiteral("Alpha"),
                             QStringLiteral("Alpha plaza"), port),
                      slotIn(2, 1001, ownerPassword, QStringLiteral("Warm2"), QStringLiteral("Alpha"),
                             QStringLiteral("Alpha gate"), port),
                      slotIn(3, 1001, ownerPassword, QStringLiteral("Warm3"), QStringLiteral("Beta"),
                             QStringLiteral("Beta gate"), port)},
                     {QStringLiteral("--login"), login, QStringLiteral("--events"), QStringLiteral("pump")},
                     welcome);
}

int copiesFrom(const PersonClient &person, const QString &bot, const QString &text)
{
    int copies = 0;
    for (const QJsonObject &e : person.events())
        copies += e.value(QStringLiteral("ev")).toString() == QStringLiteral("chat") &&
                  e.value(QStringLiteral("name")).toString() == bot &&
                  e.value(QStringLiteral("text")).toString() == text;
    return copies;
}
} // namespace

// A bot's roster follows the arrivals its control has raised, at its turn
// in the pump: one that has just logged in has not read who is around it
// yet, and one that others already stand by may not have raised the
// arrival of a person who speaks at once. A line another bot hears before
// that turn must not be repeated through it into its world, where the
// speaker stands; a bot in another world still passes it on.
class RelayWarmUpTest final : public QObject
{
    Q_OBJECT

private slots:
    // Ann has the fleet log slot 2 in to Alpha and at once says a line
    // there; slot 1 handles both in one turn, the login first.
    void aBotJustLoggedInDoesNotRepeatItsWorldToItself()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        TestFleet fleet = warmFleet(port, QStringLiteral("1,3"), QStringLiteral("Welcome"));
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 1 ONLINE")));
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 3 ONLINE")));

        PersonClient ann, cleo, dan;
        QVERIFY(ann.join(port, 1001, QStringLiteral("ann-pw"), QStringLiteral("Alpha")));
        QVERIFY(cleo.join(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha")));
        QVERIFY(dan.join(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta")));
        // Greeted, so each is in the roster of the bot of their world.
        for (PersonClient *person : {&ann, &cleo})
            QVERIFY(person->waitForChat(QStringLiteral("whisper"), QStringLiteral("[Warm1]"),
                                        QStringLiteral("Welcome")));
        QVERIFY(
            dan.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Warm3]"), QStringLiteral("Welcome")));

        // One person's lines reach the bot in order, and both arrive long
        // before the pump's next turn.
        ann.say(QStringLiteral("#login_2"));
        ann.say(QStringLiteral("heard once"));
        QVERIFY(ann.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Warm1]"),
                                QStringLiteral("Successfully logged slot 2 on.")));
        const qint32 warm2 =
            arrivalOf(cleo, QStringLiteral("[Warm2]")).value(QStringLiteral("session")).toInt();
        QVERIFY(warm2 != 0);
        // The other world hears the line once, through its own bot.
        QVERIFY(dan.waitForChat(QStringLiteral("say"), QStringLiteral("[Warm3]"), Heard));

        // Whatever the new bot said before it answers has arrived then.
        QVERIFY(PersonClient::syncWithBots({{cleo, QStringLiteral("[Warm2]"), warm2},
                                            {ann, QStringLiteral("[Warm2]"), warm2},
                                            {dan, QStringLiteral("[Warm3]")}}));
        QVERIFY2(copiesFrom(cleo, QStringLiteral("[Warm2]"), Heard) == 0,
                 "the new bot repeated the line into the world it was said in");
        QVERIFY2(copiesFrom(ann, QStringLiteral("[Warm2]"), Heard) == 0, "Ann heard her own line repeated");
        QCOMPARE(copiesFrom(dan, QStringLiteral("[Warm3]"), Heard), 1);

        // Once it has read its roster, the new bot hears and relays as any.
        cleo.say(QStringLiteral("after the turn"));
        const QString after = QStringLiteral("Cleo:      after the turn");
        QVERIFY(dan.waitForChat(QStringLiteral("say"), QStringLiteral("[Warm3]"), after));
        QVERIFY(PersonClient::syncWithBots(
            {{cleo, QStringLiteral("[Warm2]"), warm2}, {dan, QStringLiteral("[Warm3]")}}));
        QCOMPARE(copiesFrom(cleo, QStringLiteral("[Warm2]"), after), 0);
        QCOMPARE(copiesFrom(cleo, QStringLiteral("[Warm1]"), after), 0);
        // Both Alpha bots heard Cleo, and each made the Beta bot repeat her.
        QCOMPARE(copiesFrom(dan, QStringLiteral("[Warm3]"), after), 2);
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // The fleet's start: every bot logs in before the pump's first turn, so
    // a line said as soon as the last Alpha bot arrived reaches slot 1 before
    // slot 2 and 3 have read their rosters. (Said later, it meets read
    // rosters, and the counts are the same.)
    void aLineSaidAtStartUpIsRelayedOnlyElsewhere()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        PersonClient cleo, dan;
        QVERIFY(cleo.join(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha")));
        QVERIFY(dan.join(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta")));

        TestFleet fleet = warmFleet(port, QStringLiteral("1-3"), {});
        const qint32 warm2 =
            arrivalOf(cleo, QStringLiteral("[Warm2]")).value(QStringLiteral("session")).toInt();
        QVERIFY(warm2 != 0);
        cleo.say(QStringLiteral("at start-up"));
        const QString line = QStringLiteral("Cleo:      at start-up");

        // Both Alpha bots heard her, and each has the Beta bot repeat her.
        QTRY_COMPARE_WITH_TIMEOUT(copiesFrom(dan, QStringLiteral("[Warm3]"), line), 2, 10000);
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 3 ONLINE")));
        const qint32 warm1 =
            arrivalOf(cleo, QStringLiteral("[Warm1]")).value(QStringLiteral("session")).toInt();
        QVERIFY(PersonClient::syncWithBots({{cleo, QStringLiteral("[Warm2]"), warm2},
                                            {cleo, QStringLiteral("[Warm1]"), warm1},
                                            {dan, QStringLiteral("[Warm3]")}}));
        QVERIFY2(copiesFrom(cleo, QStringLiteral("[Warm2]"), line) == 0,
                 "the new bot repeated the line into the world it was said in");
        QCOMPARE(copiesFrom(cleo, QStringLiteral("[Warm1]"), line), 0);
        QCOMPARE(copiesFrom(dan, QStringLiteral("[Warm3]"), line), 2);
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // The same for a person who speaks as soon as she arrives among bots
    // that see others: slot 1 raises her arrival and her line in one turn,
    // before slot 2 has raised her arrival.
    void aLineSaidOnArrivalIsRelayedOnlyElsewhere()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        TestFleet fleet = warmFleet(port, QStringLiteral("1-3"), QStringLiteral("Welcome"));
        for (int slot = 1; slot <= 3; ++slot)
            QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot %1 ONLINE").arg(slot)));
        PersonClient cleo, dan, eve;
        QVERIFY(cleo.join(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha")));
        QVERIFY(dan.join(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta")));
        for (const QString &bot : {QStringLiteral("[Warm1]"), QStringLiteral("[Warm2]")})
            QVERIFY(cleo.waitForChat(QStringLiteral("whisper"), bot, QStringLiteral("Welcome")));
        QVERIFY(
            dan.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Warm3]"), QStringLiteral("Welcome")));

        QVERIFY(eve.join(port, 1005, QStringLiteral("eve-pw"), QStringLiteral("Alpha")));
        eve.say(QStringLiteral("just arrived"));
        const QString line = QStringLiteral("Eve:      just arrived");

        QTRY_COMPARE_WITH_TIMEOUT(copiesFrom(dan, QStringLiteral("[Warm3]"), line), 2, 10000);
        const QString warm1 = QStringLiteral("[Warm1]"), warm2 = QStringLiteral("[Warm2]");
        const qint32 session1 = arrivalOf(eve, warm1).value(QStringLiteral("session")).toInt();
        const qint32 session2 = arrivalOf(eve, warm2).value(QStringLiteral("session")).toInt();
        QVERIFY(PersonClient::syncWithBots({{eve, warm1, session1},
                                            {cleo, warm1, session1},
                                            {eve, warm2, session2},
                                            {cleo, warm2, session2},
                                            {dan, QStringLiteral("[Warm3]")}}));
        for (const QString &bot : {warm1, warm2}) {
            QVERIFY2(copiesFrom(eve, bot, line) == 0, "Eve heard her own line repeated");
            QCOMPARE(copiesFrom(cleo, bot, line), 0);
        }
        QCOMPARE(copiesFrom(dan, QStringLiteral("[Warm3]"), line), 2);
        QCOMPARE(fleet.program().terminate(), 0);
    }
};

TEVO_TEST_CLASS(RelayWarmUpTest)
#include "relaywarmuptest.moc"
