#include "personclient.h"
#include "processes.h"
#include "testpeer.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A foreign bot's flood: say lines as fast as the socket takes them.
QByteArray floodOf(int bot, int lines)
{
    QByteArray block;
    block.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        block += "{\"op\":\"say\",\"id\":" + QByteArray::number(i + 10) + ",\"text\":\"F" +
                 QByteArray::number(bot) + ' ' + QByteArray::number(i) + "\"}\n";
    return block;
}

bool isFloodRelay(const QJsonObject &event)
{
    return event.value(u"name"_s).toString() == u"[Relay2]"_s &&
           event.value(u"text"_s).toString().startsWith(u"[Flood"_s);
}

} // namespace

// Three bots of an owner the fleet does not serve flood Alpha, where slot 1
// stands, faster than the universe takes what the fleet relays into Beta
// and Gamma. Dan listens in Beta; Cleo, in Gamma, says one quiet line.
class BotFloodTest final : public QObject
{
    Q_OBJECT

private slots:
    void botFloodKeepsEverySlotOnline()
    {
        TestUniverse universe(e2eUnlimitedUniverseConfig());
        QVERIFY(universe.port() != 0);
        PersonClient dan;
        PersonClient cleo;
        QVERIFY(dan.join(universe.port(), 1004, u"dan-pw"_s, u"Beta"_s));
        QVERIFY(cleo.join(universe.port(), 1003, u"cleo-pw"_s, u"Gamma"_s));
        TestFleet fleet(
            {slotIn(1, 1001, u"ann-priv"_s, u"Relay1"_s, u"Alpha"_s, u"Near Alpha"_s, universe.port()),
             slotIn(2, 1002, u"bob-priv"_s, u"Relay2"_s, u"Beta"_s, u"Near Beta"_s, universe.port()),
             slotIn(3, 1001, u"ann-priv"_s, u"Relay3"_s, u"Gamma"_s, u"Near Gamma"_s, universe.port())},
            {u"--login"_s, u"all"_s});
        RunningProgram &program = fleet.program();
        for (int slot = 1; slot <= 3; ++slot)
            QVERIFY(program.waitForLine(u"status: slot %1 ONLINE"_s.arg(slot)));
        cleo.say(u"before"_s);
        QVERIFY(dan.waitForChat(u"say"_s, u"[Relay2]"_s, u"Cleo:      before"_s));

        std::vector<std::unique_ptr<TestPeer>> flooders;
        for (int bot = 1; bot <= 3; ++bot) {
            auto peer = std::make_unique<TestPeer>();
            QVERIFY(peer->connectTo(universe.port()));
            QVERIFY(peer->login(1005, u"eve-priv"_s, true, u"Flood%1"_s.arg(bot)));
            QVERIFY(peer->enterVisible(u"Alpha"_s) != 0);
            peer->discardIncoming();
            flooders.push_back(std::move(peer));
        }
        // Enough that the relay's unsent lines passed 4 MiB within about
        // two seconds when that lost a bot.
        constexpr int Lines = 100000;
        for (int bot = 1; bot <= 3; ++bot)
            flooders.at(bot - 1)->sendRaw(floodOf(bot, Lines));

        // Slot 2 falls behind: it sheds, and says so, rather than go offline.
        QString verdict;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QString &line : program.lines())
                    if (line.startsWith(u"message: Slot number 2: "_s) || line.contains(u"OFFLINE"_s))
                        return !(verdict = line).isEmpty();
                return false;
            },
            30000));
        QVERIFY2(
            verdict.contains(u" relayed line"_s) &&
                verdict.endsWith(u" dropped: the universe takes them slower than the fleet relays them."_s),
            qPrintable(verdict));

        // A quiet person is still heard across the fleet while the flood
        // goes on. How soon is a figure for the log, not a pass mark: a
        // sanitizer build runs several times slower than a release one.
        QElapsedTimer delay;
        delay.start();
        cleo.say(u"quiet line"_s);
        QVERIFY(dan.waitForChat(u"say"_s, u"[Relay2]"_s, u"Cleo:      quiet line"_s, 15000));
        qInfo("the quiet line took %lld ms during the flood", delay.elapsed());
        const qsizetype quietAt = dan.events().size();
        QVERIFY(!dan.waitForEvent(u"chat"_s, isFloodRelay, 10000, quietAt).isEmpty());

        // Every bot is there still: each answers a probe from its world.
        PersonClient ann;
        QVERIFY(ann.join(universe.port(), 1001, u"ann-pw"_s, u"Alpha"_s));
        QVERIFY(
            PersonClient::syncWithBots({{ann, u"[Relay1]"_s}, {dan, u"[Relay2]"_s}, {cleo, u"[Relay3]"_s}}));
        for (const QString &line : program.lines())
            QVERIFY2(!line.contains(u"OFFLINE"_s) && !line.contains(u"lot connection"_s), qPrintable(line));
        QCOMPARE(program.terminate(), 0);
    }
};

TEVO_TEST_CLASS(BotFloodTest)
#include "botfloodtest.moc"
