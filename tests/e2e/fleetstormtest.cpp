#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

#include <memory>

namespace {

const QString Token = QStringLiteral("storm-check");

struct Bot
{
    QString name;
    QString world;
};

// A fleet of bots of citizen 1005, slot 1 standing at the first world,
// raising its events in the given mode.
std::unique_ptr<TestFleet> startFleet(const QList<Bot> &bots, quint16 port,
                                      const QString &events = QStringLiteral("pump"))
{
    QList<SlotSettings> settings;
    QStringList login;
    for (int i = 0; i < bots.size(); ++i) {
        settings << slotIn(i + 1, 1005, QStringLiteral("eve-priv"), bots[i].name, bots[i].world,
                           bots[i].world + QStringLiteral(" corner"), port);
        login << QString::number(i + 1);
    }
    auto fleet = std::make_unique<TestFleet>(
        settings,
        // The order in which the pump serves the slots is what the storm
        // cases are about.
        QStringList{QStringLiteral("--login"), login.join(u','), QStringLiteral("--events"), events},
        QStringLiteral("Welcome"));
    for (int i = 0; i < bots.size(); ++i)
        if (!fleet->program().waitForLine(QStringLiteral("status: slot %1 ONLINE").arg(i + 1)))
            return nullptr;
    return fleet;
}

// The lines with the token that bots said to the person.
int heardFromBots(const PersonClient &person)
{
    int count = 0;
    for (const QJsonObject &event : person.events())
        if (event.value(QStringLiteral("ev")).toString() == QStringLiteral("chat") &&
            event.value(QStringLiteral("type")).toString() == QStringLiteral("say") &&
            event.value(QStringLiteral("name")).toString().startsWith(u'[') &&
            event.value(QStringLiteral("text")).toString().contains(Token))
            ++count;
    return count;
}

qint32 sessionOf(PersonClient &person, const QString &name)
{
    return person
        .waitForEvent(
            QStringLiteral("avatar_add"),
            [&](const QJsonObject &e) { return e.value(QStringLiteral("name")).toString() == name; })
        .value(QStringLiteral("session"))
        .toInt();
}

} // namespace

// Fleets of real programs whose bots share worlds; one line is said once.
// Whatever the fleets do with it must end: people near the speaker hear no
// echo, people elsewhere hear it once per fleet that covers their world.
//
// Silence is shown with probes rather than waits: each fleet is asked
// "#version" through its highest slot, whose reply goes out only after the
// fleet has handled, and relayed, every line its bots had heard before the
// probe. Three rounds carry any echo still on its way through three fleets.
class FleetStormTest final : public QObject
{
    Q_OBJECT

private slots:
    void twoFleetsInTwoSharedWorlds()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        // Opposite slot orders: one fleet's pump reaches the copy heard in
        // Beta before the original heard in Alpha.
        const QList<QList<Bot>> fleets{
            {{QStringLiteral("StormA1"), QStringLiteral("Alpha")},
             {QStringLiteral("StormA2"), QStringLiteral("Beta")}},
            {{QStringLiteral("StormB1"), QStringLiteral("Beta")},
             {QStringLiteral("StormB2"), QStringLiteral("Alpha")}},
        };
        runStorm(universe, fleets, [](int cleo, int ann, int dan, int bob) {
            return cleo == 0 && ann == 0 && dan == 2 && bob == 0;
        });
    }

    void threeFleetsInARing()
    {
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        const QList<QList<Bot>> fleets{
            {{QStringLiteral("RingA1"), QStringLiteral("Alpha")},
             {QStringLiteral("RingA2"), QStringLiteral("Beta")}},
            {{QStringLiteral("RingB1"), QStringLiteral("Beta")},
             {QStringLiteral("RingB2"), QStringLiteral("Gamma")}},
            {{QStringLiteral("RingC1"), QStringLiteral("Gamma")},
             {QStringLiteral("RingC2"), QStringLiteral("Alpha")}},
        };
        // The fleet between Beta and Gamma hears two copies and passes one
        // on, into whichever world the other copy did not come from.
        runStorm(universe, fleets, [](int cleo, int ann, int dan, int bob) {
            return cleo == 0 && ann == 0 && dan >= 1 && bob >= 1 && dan + bob == 3;
        });
    }

    // A relayed emote has no colon, so no name of the relay chain tells
    // another fleet's copy from a new line: Cleo's "/me waves" must not
    // come back to Alpha, whichever of a fleet's slots is raised first and
    // in either event mode. Each fleet relays it into Beta once.
    void emoteComesBackNoMore_data()
    {
        QTest::addColumn<int>("fleetCount");
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("copyFirst");
        for (const int fleetCount : {2, 3})
            for (const char *events : {"pump", "immediate"})
                for (const bool copyFirst : {false, true})
                    QTest::addRow("%d fleets, %s, %s", fleetCount, events,
                                  copyFirst ? "copy's slot first" : "original's slot first")
                        << fleetCount << QString::fromLatin1(events) << copyFirst;
    }
    void emoteComesBackNoMore()
    {
        QFETCH(int, fleetCount);
        QFETCH(QString, events);
        QFETCH(bool, copyFirst);
        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        // Every fleet stands in Alpha, where Cleo speaks, and in Beta, where
        // the other fleets' copies are heard; with the copy's slot first the
        // pump raises a copy that came before its own slot's original.
        QList<QList<Bot>> fleets;
        for (int f = 0; f < fleetCount; ++f) {
            const Bot alpha{QStringLiteral("Emote%1A").arg(f + 1), QStringLiteral("Alpha")};
            const Bot beta{QStringLiteral("Emote%1B").arg(f + 1), QStringLiteral("Beta")};
            fleets << (copyFirst ? QList<Bot>{beta, alpha} : QList<Bot>{alpha, beta});
        }
        runStorm(
            universe, fleets,
            [fleetCount](int cleo, int ann, int dan, int bob) {
                return cleo == 0 && ann == 0 && dan == fleetCount && bob == 0;
            },
            events, QStringLiteral("/me waves ") + Token);
    }

private:
    void runStorm(TestUniverse &universe, const QList<QList<Bot>> &fleetBots,
                  const std::function<bool(int, int, int, int)> &settled,
                  const QString &events = QStringLiteral("pump"),
                  const QString &line = QStringLiteral("hello ") + Token)
    {
        const quint16 port = universe.port();
        std::vector<std::unique_ptr<TestFleet>> fleets;
        for (const QList<Bot> &bots : fleetBots) {
            fleets.push_back(startFleet(bots, port, events));
            QVERIFY(fleets.back());
        }

        PersonClient cleo, ann, dan, bob;
        QVERIFY(cleo.join(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Alpha")));
        QVERIFY(ann.join(port, 1001, QStringLiteral("ann-pw"), QStringLiteral("Alpha")));
        QVERIFY(dan.join(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Beta")));
        QVERIFY(bob.join(port, 1002, QStringLiteral("bob-pw"), QStringLiteral("Gamma")));
        const auto personIn = [&](const QString &world) -> PersonClient & {
            return world == QStringLiteral("Alpha") ? ann : world == QStringLiteral("Beta") ? dan : bob;
        };

        // A bot's welcome shows that it has recorded the person, and every
        // avatar that stood in its world before.
        for (const QList<Bot> &bots : fleetBots)
            for (const Bot &bot : bots) {
                const QString name = u'[' + bot.name + u']';
                QVERIFY2(personIn(bot.world).waitForChat(QStringLiteral("whisper"), name,
                                                         QStringLiteral("Welcome")),
                         qPrintable(name));
                if (bot.world == QStringLiteral("Alpha"))
                    QVERIFY(cleo.waitForChat(QStringLiteral("whisper"), name, QStringLiteral("Welcome")));
            }

        cleo.say(line);
        const auto counts = [&] {
            return settled(heardFromBots(cleo), heardFromBots(ann), heardFromBots(dan), heardFromBots(bob));
        };
        const auto seen = [&] {
            return QStringLiteral("Cleo %1, Ann %2, Dan %3, Bob %4 lines from bots")
                .arg(heardFromBots(cleo))
                .arg(heardFromBots(ann))
                .arg(heardFromBots(dan))
                .arg(heardFromBots(bob));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(counts(), qPrintable(seen()), 10000);
        const QList<int> before{heardFromBots(cleo), heardFromBots(ann), heardFromBots(dan),
                                heardFromBots(bob)};

        for (int round = 1; round <= 3; ++round) {
            for (const QList<Bot> &bots : fleetBots) {
                const Bot &last = bots.last();
                PersonClient &asker = personIn(last.world);
                asker.whisper(sessionOf(asker, u'[' + last.name + u']'), QStringLiteral("#version"));
            }
            for (const QList<Bot> &bots : fleetBots) {
                const Bot &last = bots.last();
                QTRY_COMPARE_WITH_TIMEOUT(versionReplies(personIn(last.world), u'[' + last.name + u']'),
                                          round, 10000);
            }
        }
        const QList<int> after{heardFromBots(cleo), heardFromBots(ann), heardFromBots(dan),
                               heardFromBots(bob)};
        QCOMPARE(after, before);

        for (auto &fleet : fleets)
            QCOMPARE(fleet->program().terminate(), 0);
    }

    static int versionReplies(const PersonClient &person, const QString &bot)
    {
        int count = 0;
        for (const QJsonObject &event : person.events())
            if (event.value(QStringLiteral("ev")).toString() == QStringLiteral("chat") &&
                event.value(QStringLiteral("name")).toString() == bot &&
                event.value(QStringLiteral("text"))
                    .toString()
                    .startsWith(QStringLiteral("I am an TeVo PhoneBot")))
                ++count;
        return count;
    }
};

TEVO_TEST_CLASS(FleetStormTest)
#include "fleetstormtest.moc"
