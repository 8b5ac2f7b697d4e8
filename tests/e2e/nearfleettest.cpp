#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

constexpr qint32 Radius = 2000;
// A coordinates unit of the settings is this many world units.
constexpr qint32 Unit = 1000;

// The end-to-end citizens, ten more people (P1 to P10, citizens 2001 to
// 2010, password "pw"), and Alpha and Beta hearing and seeing 2,000 units.
QByteArray nearConfig()
{
    QJsonObject config = QJsonDocument::fromJson(e2eUniverseConfig()).object();
    QJsonArray citizens = config.value(QStringLiteral("citizens")).toArray();
    for (int i = 1; i <= 10; ++i)
        citizens.append(QJsonObject{{QStringLiteral("number"), 2000 + i},
                                    {QStringLiteral("name"), QStringLiteral("P%1").arg(i)},
                                    {QStringLiteral("password"), QStringLiteral("pw")}});
    config.insert(QStringLiteral("citizens"), citizens);
    QJsonArray worlds;
    for (const char *name : {"Alpha", "Beta"})
        worlds.append(QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                                  {QStringLiteral("hearing_radius"), Radius},
                                  {QStringLiteral("view_radius"), Radius}});
    worlds.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Gamma")}});
    config.insert(QStringLiteral("worlds"), worlds);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// A bot of Eve's standing `north` coordinate units north of the origin.
SlotSettings botAt(int slot, const QString &name, const QString &world, int north, quint16 port)
{
    SlotSettings s = slotIn(slot, 1005, QStringLiteral("eve-priv"), name, world,
                            QStringLiteral("%1 %2N").arg(world).arg(north), port);
    s.coordinates = QStringLiteral("%1N 0W").arg(north);
    return s;
}

QStringList logins(const QList<SlotSettings> &slots_)
{
    QStringList out;
    for (const SlotSettings &s : slots_)
        out << QString::number(s.slot);
    return out;
}

std::function<bool(const QJsonObject &)> named(const QString &name)
{
    return [name](const QJsonObject &e) { return e.value(QStringLiteral("name")).toString() == name; };
}

// How often bots said the text to the person.
int heardFromBots(const PersonClient &person, const QString &text)
{
    int count = 0;
    for (const QJsonObject &e : person.events())
        if (e.value(QStringLiteral("ev")).toString() == QStringLiteral("chat") &&
            e.value(QStringLiteral("type")).toString() == QStringLiteral("say") &&
            e.value(QStringLiteral("name")).toString().startsWith(u'[') &&
            e.value(QStringLiteral("text")).toString() == text)
            ++count;
    return count;
}

qint32 sessionOf(PersonClient &person, const QString &bot)
{
    return person.waitForEvent(QStringLiteral("avatar_add"), named(bot))
        .value(QStringLiteral("session"))
        .toInt();
}

bool welcomedBy(PersonClient &person, const QString &bot)
{
    return person.waitForChat(QStringLiteral("whisper"), bot, QStringLiteral("Welcome"));
}

} // namespace

// The fleet on worlds where range is real: a bot hears and sees only the
// people within 2,000 units of it, so each spot of a world is a line of
// its own. Silence is shown by probes: a bot's "#version" answer to a
// whisper leaves after everything it heard before, and a bot's relayed
// lines leave before the answer of a probe sent after that.
class NearFleetTest final : public QObject
{
    Q_OBJECT

private slots:
    // Two bots 10 coordinate units apart in Alpha and one in Beta.
    void eachSpotIsHeardOnce()
    {
        TestUniverse universe(nearConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        PersonClient ann, bob, cleo, dan;
        QVERIFY(ann.joinAt(port, 1001, QStringLiteral("ann-pw"), QStringLiteral("Alpha"), 0, 0, 500));
        QVERIFY(
            bob.joinAt(port, 1002, QStringLiteral("bob-pw"), QStringLiteral("Alpha"), 0, 0, 10 * Unit + 500));
        QVERIFY(cleo.joinAt(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha"), 0, 0, 5 * Unit));
        QVERIFY(dan.joinAt(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta"), 0, 0, 0));
        const QList<SlotSettings> bots{botAt(1, QStringLiteral("Plaza"), QStringLiteral("Alpha"), 0, port),
                                       botAt(2, QStringLiteral("Hill"), QStringLiteral("Alpha"), 10, port),
                                       botAt(3, QStringLiteral("Gate"), QStringLiteral("Beta"), 0, port)};
        TestFleet fleet(bots, {QStringLiteral("--login"), logins(bots).join(u',')},
                        QStringLiteral("Welcome"));
        QVERIFY(welcomedBy(ann, QStringLiteral("[Plaza]")));
        QVERIFY(welcomedBy(bob, QStringLiteral("[Hill]")));
        QVERIFY(welcomedBy(dan, QStringLiteral("[Gate]")));
        const qint32 plaza = sessionOf(ann, QStringLiteral("[Plaza]"));
        const qint32 hill = sessionOf(bob, QStringLiteral("[Hill]"));
        const qint32 gate = sessionOf(dan, QStringLiteral("[Gate]"));

        ann.say(QStringLiteral("from Ann"));
        bob.say(QStringLiteral("from Bob"));
        cleo.say(QStringLiteral("from Cleo"));
        // Cleo's line came to either Alpha bot before her probe did.
        QVERIFY(PersonClient::syncWithBots({{cleo, QStringLiteral("[Plaza]"), plaza},
                                            {cleo, QStringLiteral("[Hill]"), hill},
                                            {ann, QStringLiteral("[Plaza]"), plaza},
                                            {bob, QStringLiteral("[Hill]"), hill}}));
        QVERIFY(dan.syncWithBot(QStringLiteral("[Gate]"), gate));
        QVERIFY(ann.syncWithBot(QStringLiteral("[Plaza]"), plaza));
        QVERIFY(bob.syncWithBot(QStringLiteral("[Hill]"), hill));
        QCOMPARE(heardFromBots(dan, QStringLiteral("Ann:      from Ann")), 1);
        QCOMPARE(heardFromBots(dan, QStringLiteral("Bob:      from Bob")), 1);
        QCOMPARE(heardFromBots(bob, QStringLiteral("Ann:      from Ann")), 1);
        QCOMPARE(heardFromBots(ann, QStringLiteral("Bob:      from Bob")), 1);
        for (PersonClient *person : {&ann, &bob, &cleo, &dan})
            for (const QString &text : person->chatTexts(QStringLiteral("say")))
                QVERIFY2(!text.contains(QStringLiteral("Cleo")), qPrintable(text));
        QCOMPARE(heardFromBots(ann, QStringLiteral("Ann:      from Ann")), 0);
        QCOMPARE(heardFromBots(bob, QStringLiteral("Bob:      from Bob")), 0);

        dan.say(QStringLiteral("#who"));
        QVERIFY(dan.syncWithBot(QStringLiteral("[Gate]"), gate));
        QStringList reports;
        for (const QString &text : dan.chatTexts(QStringLiteral("whisper")))
            if (text.startsWith(QStringLiteral("At ")))
                reports << text;
        QCOMPARE(reports, (QStringList{QStringLiteral("At Plaza(Alpha 0N), I see: Ann, "),
                                       QStringLiteral("At Hill(Alpha 10N), I see: Bob, "),
                                       QStringLiteral("At Gate(Beta 0N), I see: Dan, ")}));
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // Ann and Bob each have their own bot follow them. Ann walks out of
    // her bot's view and back at once; then Bob walks out of his and
    // stays away. Bob's bot goes home 10 s later, Cleo standing by its home
    // sees it come; Ann's wait, armed before Bob's, has run out by then and
    // her bot still follows her.
    void followedAvatarOutOfView()
    {
        TestUniverse universe(nearConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        const qint32 east = 40 * Unit;
        PersonClient ann, bob, cleo;
        QVERIFY(ann.joinAt(port, 1001, QStringLiteral("ann-pw"), QStringLiteral("Alpha"), 0, 0, 500));
        QVERIFY(bob.joinAt(port, 1002, QStringLiteral("bob-pw"), QStringLiteral("Alpha"), east, 0, 500));
        QVERIFY(cleo.joinAt(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha"), east, 0, -1000));
        SlotSettings annsBot = slotIn(1, 1001, QStringLiteral("ann-priv"), QStringLiteral("AnnsBot"),
                                      QStringLiteral("Alpha"), QStringLiteral("west"), port);
        annsBot.coordinates = QStringLiteral("0N 0W");
        SlotSettings bobsBot = slotIn(2, 1002, QStringLiteral("bob-priv"), QStringLiteral("BobsBot"),
                                      QStringLiteral("Alpha"), QStringLiteral("east"), port);
        // West is positive: 40W stands at x = 40,000.
        bobsBot.coordinates = QStringLiteral("0N 40W");
        TestFleet fleet({annsBot, bobsBot}, {QStringLiteral("--login"), QStringLiteral("1,2")},
                        QStringLiteral("Welcome"));
        QVERIFY(welcomedBy(ann, QStringLiteral("[AnnsBot]")));
        QVERIFY(welcomedBy(bob, QStringLiteral("[BobsBot]")));
        QVERIFY(welcomedBy(cleo, QStringLiteral("[BobsBot]")));
        const qint32 annsSession = sessionOf(ann, QStringLiteral("[AnnsBot]"));
        const qint32 bobsSession = sessionOf(bob, QStringLiteral("[BobsBot]"));

        ann.say(QStringLiteral("#follow_me"));
        bob.say(QStringLiteral("#follow_me"));
        QVERIFY(ann.waitForChat(QStringLiteral("whisper"), QStringLiteral("[AnnsBot]"),
                                QStringLiteral("Following Ann")));
        QVERIFY(bob.waitForChat(QStringLiteral("whisper"), QStringLiteral("[BobsBot]"),
                                QStringLiteral("Following Bob")));
        // Heading 0: the bot keeps 200 units south of its target.
        QVERIFY(ann.moveTo(0, 0, 1000));
        QVERIFY(bob.moveTo(east, 0, 1000));
        QVERIFY(!ann.waitForEvent(QStringLiteral("avatar_change"), at(QStringLiteral("[AnnsBot]"), 0, 800))
                     .isEmpty());
        QVERIFY(
            !cleo.waitForEvent(QStringLiteral("avatar_change"), at(QStringLiteral("[BobsBot]"), east, 800))
                 .isEmpty());

        // Ann's bot has seen her go (its answer comes after her departure),
        // and then come back.
        QVERIFY(ann.moveTo(0, 0, 5000));
        QVERIFY(ann.syncWithBot(QStringLiteral("[AnnsBot]"), annsSession));
        QVERIFY(ann.moveTo(0, 0, 1000));
        QVERIFY(ann.syncWithBot(QStringLiteral("[AnnsBot]"), annsSession));

        const qsizetype cleoSawSoFar = cleo.events().size();
        const qsizetype annSawSoFar = ann.events().size();
        QVERIFY(bob.moveTo(east, 0, 9000));
        QElapsedTimer away;
        away.start();
        QVERIFY(bob.syncWithBot(QStringLiteral("[BobsBot]"), bobsSession));
        const QJsonObject home = cleo.waitForEvent(
            QStringLiteral("avatar_change"), at(QStringLiteral("[BobsBot]"), east, 0), 15000, cleoSawSoFar);
        QVERIFY(!home.isEmpty());
        // The wait runs out on the tenth tick after it was armed, 9 to 10 s
        // later; the arming may come a moment before Bob has his reply.
        QVERIFY2(away.elapsed() >= 8500, qPrintable(QString::number(away.elapsed())));

        // Ann's bot decided at the same tick or before; anything it did
        // then came before this answer.
        QVERIFY(ann.syncWithBot(QStringLiteral("[AnnsBot]"), annsSession));
        QVERIFY(ann.waitForEvent(QStringLiteral("avatar_change"), at(QStringLiteral("[AnnsBot]"), 0, 0), 0,
                                 annSawSoFar)
                    .isEmpty());
        QVERIFY(ann.moveTo(0, 0, 1500));
        QVERIFY(!ann.waitForEvent(QStringLiteral("avatar_change"), at(QStringLiteral("[AnnsBot]"), 0, 1300))
                     .isEmpty());
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // Ann hides her bot in Alpha: what she says near it stays there, and
    // it still says what the others say.
    void hiddenSlotsRangeIsNotRelayed()
    {
        TestUniverse universe(nearConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        PersonClient ann, bob, dan;
        QVERIFY(ann.joinAt(port, 1001, QStringLiteral("ann-pw"), QStringLiteral("Alpha"), 0, 0, 500));
        QVERIFY(
            bob.joinAt(port, 1002, QStringLiteral("bob-pw"), QStringLiteral("Alpha"), 0, 0, 10 * Unit + 500));
        QVERIFY(dan.joinAt(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta"), 0, 0, 0));
        SlotSettings hidden = slotIn(1, 1001, QStringLiteral("ann-priv"), QStringLiteral("Plaza"),
                                     QStringLiteral("Alpha"), QStringLiteral("Alpha 0N"), port);
        hidden.coordinates = QStringLiteral("0N 0W");
        const QList<SlotSettings> bots{hidden,
                                       botAt(2, QStringLiteral("Hill"), QStringLiteral("Alpha"), 10, port),
                                       botAt(3, QStringLiteral("Gate"), QStringLiteral("Beta"), 0, port)};
        TestFleet fleet(bots, {QStringLiteral("--login"), QStringLiteral("1,2,3")},
                        QStringLiteral("Welcome"));
        QVERIFY(welcomedBy(ann, QStringLiteral("[Plaza]")));
        QVERIFY(welcomedBy(bob, QStringLiteral("[Hill]")));
        QVERIFY(welcomedBy(dan, QStringLiteral("[Gate]")));
        const qint32 plaza = sessionOf(ann, QStringLiteral("[Plaza]"));
        const qint32 hill = sessionOf(bob, QStringLiteral("[Hill]"));
        const qint32 gate = sessionOf(dan, QStringLiteral("[Gate]"));

        ann.whisper(plaza, QStringLiteral("#hide"));
        QVERIFY(ann.waitForChat(QStringLiteral("whisper"), QStringLiteral("[Plaza]"),
                                QStringLiteral("Bot hidden from network")));
        ann.say(QStringLiteral("kept at the plaza"));
        bob.say(QStringLiteral("from the hill"));
        dan.say(QStringLiteral("from the gate"));
        QVERIFY(ann.waitForChat(QStringLiteral("say"), QStringLiteral("[Plaza]"),
                                QStringLiteral("Bob:      from the hill")));
        QVERIFY(ann.waitForChat(QStringLiteral("say"), QStringLiteral("[Plaza]"),
                                QStringLiteral("Dan:      from the gate")));
        QVERIFY(ann.syncWithBot(QStringLiteral("[Plaza]"), plaza));
        QVERIFY(PersonClient::syncWithBots(
            {{bob, QStringLiteral("[Hill]"), hill}, {dan, QStringLiteral("[Gate]"), gate}}));
        for (PersonClient *person : {&bob, &dan})
            for (const QString &text : person->chatTexts(QStringLiteral("say")))
                QVERIFY2(!text.contains(QStringLiteral("kept")), qPrintable(text));
        QCOMPARE(heardFromBots(dan, QStringLiteral("Bob:      from the hill")), 1);
        QCOMPARE(heardFromBots(bob, QStringLiteral("Dan:      from the gate")), 1);
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // Five bots per world, 10 coordinate units apart, one person near
    // each: a line said near one bot reaches every other person once.
    void fiveBotsPerWorldRelayEachLineOnce()
    {
        TestUniverse universe(nearConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        QList<SlotSettings> bots;
        std::vector<std::unique_ptr<PersonClient>> people;
        QStringList names;
        for (int i = 0; i < 10; ++i) {
            const QString world = i < 5 ? QStringLiteral("Alpha") : QStringLiteral("Beta");
            const int north = 10 * (i % 5);
            const QString name = QStringLiteral("Spot%1").arg(i + 1);
            bots << botAt(i + 1, name, world, north, port);
            names << u'[' + name + u']';
            people.push_back(std::make_unique<PersonClient>());
            QVERIFY(
                people.back()->joinAt(port, 2001 + i, QStringLiteral("pw"), world, 0, 0, north * Unit + 500));
        }
        TestFleet fleet(bots, {QStringLiteral("--login"), QStringLiteral("1-10")}, QStringLiteral("Welcome"));
        QList<qint32> sessions;
        for (int i = 0; i < 10; ++i) {
            QVERIFY(welcomedBy(*people[i], names.at(i)));
            sessions << sessionOf(*people[i], names.at(i));
        }

        people[0]->say(QStringLiteral("line from Alpha"));
        people[7]->say(QStringLiteral("line from Beta"));
        QVERIFY(PersonClient::syncWithBots(
            {{*people[0], names.at(0), sessions.at(0)}, {*people[7], names.at(7), sessions.at(7)}}));
        for (int i = 0; i < 10; ++i)
            QVERIFY(people[i]->syncWithBot(names.at(i), sessions.at(i)));
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(heardFromBots(*people[i], QStringLiteral("P1:      line from Alpha")), i == 0 ? 0 : 1);
            QCOMPARE(heardFromBots(*people[i], QStringLiteral("P8:      line from Beta")), i == 7 ? 0 : 1);
        }
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // At the pump's pace a bot's control often holds events of its own
    // range when another bot's line comes: P2 steps about near the second
    // bot just before P1 speaks near the first. The second bot stands far
    // from P1, so it has not heard her, and it says her line all the same.
    void aBotWithEventsDueStillRelaysFromAfar()
    {
        TestUniverse universe(nearConfig());
        QVERIFY(universe.port() != 0);
        const quint16 port = universe.port();
        PersonClient p1, p2;
        QVERIFY(p1.joinAt(port, 2001, QStringLiteral("pw"), QStringLiteral("Alpha"), 0, 0, 500));
        QVERIFY(p2.joinAt(port, 2002, QStringLiteral("pw"), QStringLiteral("Alpha"), 0, 0, 10 * Unit + 500));
        const QList<SlotSettings> bots{botAt(1, QStringLiteral("Plaza"), QStringLiteral("Alpha"), 0, port),
                                       botAt(2, QStringLiteral("Hill"), QStringLiteral("Alpha"), 10, port)};
        TestFleet fleet(bots,
                        {QStringLiteral("--login"), QStringLiteral("1,2"), QStringLiteral("--events"),
                         QStringLiteral("pump")},
                        QStringLiteral("Welcome"));
        QVERIFY(welcomedBy(p1, QStringLiteral("[Plaza]")));
        QVERIFY(welcomedBy(p2, QStringLiteral("[Hill]")));
        const qint32 plaza = sessionOf(p1, QStringLiteral("[Plaza]"));
        const qint32 hill = sessionOf(p2, QStringLiteral("[Hill]"));
        for (int round = 1; round <= 3; ++round) {
            QVERIFY(p2.moveTo(0, 0, 10 * Unit + 500 + round));
            p1.say(QStringLiteral("line %1").arg(round));
            QVERIFY(p1.syncWithBot(QStringLiteral("[Plaza]"), plaza));
            QVERIFY(p2.syncWithBot(QStringLiteral("[Hill]"), hill));
            QCOMPARE(heardFromBots(p2, QStringLiteral("P1:      line %1").arg(round)), 1);
        }
        QCOMPARE(fleet.program().terminate(), 0);
    }

private:
    // An avatar event of the named avatar at x, z.
    static std::function<bool(const QJsonObject &)> at(const QString &name, qint32 x, qint32 z)
    {
        return [=](const QJsonObject &e) {
            return e.value(QStringLiteral("name")).toString() == name &&
                   e.value(QStringLiteral("x")).toInt() == x && e.value(QStringLiteral("z")).toInt() == z;
        };
    }
};

TEVO_TEST_CLASS(NearFleetTest)
#include "nearfleettest.moc"
