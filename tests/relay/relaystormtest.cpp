#include "fleetfixture.h"
#include "relay/fleethandlers.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QTest>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

// Several fleets in one process joined by a small model of the universe:
// whatever a bot says reaches every other avatar of its world. Each fleet
// keeps an inbox of heard lines; draining it oldest first is the usual
// order, newest first is the same pump tick raising a slot that heard
// another fleet's copy before the slot that heard the original.
class FleetBus final
{
public:
    enum class Order { OldestFirst, NewestFirst };

    struct Person
    {
        QString name;
        QString world;
        qint32 session = 0;
        QStringList heard; // lines said by bots, as "[Bot] text"
    };

    // Each fleet is a list of worlds, slot 1 standing in the first.
    FleetBus(const QList<QStringList> &fleets, const QList<std::pair<QString, QString>> &people)
    {
        for (int f = 0; f < fleets.size(); ++f) {
            auto fleet = std::make_unique<SimFleet>();
            for (int s = 1; s <= FleetLimits::SlotCount; ++s)
                fleet->fixture.state().setBracketedBotName(s, botName(f, s));
            for (int s = 1; s <= fleets[f].size(); ++s)
                fleet->worlds.insert(s, fleets[f][s - 1]);
            m_fleets.push_back(std::move(fleet));
        }
        qint32 session = 1;
        for (const auto &[name, world] : people)
            m_people.push_back({name, world, session++, {}});
        // Every bot sees every other avatar of its world.
        for (std::size_t f = 0; f < m_fleets.size(); ++f)
            for (const auto &[slot, world] : m_fleets[f]->worlds.asKeyValueRange())
                for (const Avatar &avatar : avatarsIn(world))
                    if (avatar.session != botSession(int(f), slot))
                        m_fleets[f]->fixture.state().slot(slot).Roster.insert(avatar.name, 0, avatar.session);
    }

    // Every bot records the other fleets' bots of its world as peers.
    void recogniseAll()
    {
        for (std::size_t f = 0; f < m_fleets.size(); ++f)
            for (const auto &[slot, world] : m_fleets[f]->worlds.asKeyValueRange())
                for (const Avatar &avatar : avatarsIn(world))
                    if (avatar.bot && avatar.fleet != int(f))
                        m_fleets[f]->fixture.state().slot(slot).Peers.add(avatar.name, avatar.session);
    }

    void say(const QString &person, const QString &text)
    {
        const Person &p = personNamed(person);
        deliver(p.world, p.name, p.session, text, -1, 0);
    }

    // Hands heard lines to the fleets until all is quiet or the budget of
    // lines is spent; gives the number of lines the bots said.
    int run(Order order, int budget = 2000)
    {
        int said = 0;
        for (bool busy = true; busy && said < budget;) {
            busy = false;
            for (std::size_t f = 0; f < m_fleets.size() && said < budget; ++f) {
                SimFleet &fleet = *m_fleets[f];
                if (fleet.inbox.empty())
                    continue;
                busy = true;
                const Heard line = order == Order::OldestFirst ? fleet.inbox.front() : fleet.inbox.back();
                order == Order::OldestFirst ? fleet.inbox.pop_front() : fleet.inbox.pop_back();
                fleet.fixture.raise(line.slot, WorldEvent::ChatHeard,
                                    {{WorldAttribute::ChatSession, line.session},
                                     {WorldAttribute::ChatMessage, line.text},
                                     {WorldAttribute::AvatarName, line.speaker}});
                said += collectSays(int(f));
            }
        }
        return said;
    }

    const Person &personNamed(const QString &name) const
    {
        return *std::find_if(m_people.begin(), m_people.end(),
                             [&](const Person &p) { return p.name == name; });
    }

private:
    struct Avatar
    {
        QString name;
        qint32 session = 0;
        bool bot = false;
        int fleet = -1;
    };
    struct Heard
    {
        int slot = 0;
        qint32 session = 0;
        QString speaker;
        QString text;
    };
    struct SimFleet
    {
        FleetFixture fixture;
        FleetHandlers network{fixture.fleet->parts()};
        QMap<int, QString> worlds; // slot -> world
        std::deque<Heard> inbox;
        std::size_t taken = 0; // Say calls already delivered
    };

    static QString botName(int fleet, int slot) { return u"[F%1S%2]"_s.arg(fleet + 1).arg(slot); }
    static qint32 botSession(int fleet, int slot) { return 100 * (fleet + 1) + slot; }

    QList<Avatar> avatarsIn(const QString &world) const
    {
        QList<Avatar> out;
        for (const Person &p : m_people)
            if (p.world == world)
                out.push_back({p.name, p.session, false, -1});
        for (std::size_t f = 0; f < m_fleets.size(); ++f)
            for (const auto &[slot, w] : m_fleets[f]->worlds.asKeyValueRange())
                if (w == world)
                    out.push_back({botName(int(f), slot), botSession(int(f), slot), true, int(f)});
        return out;
    }

    // The world hands a line to every other avatar there, cut to 255.
    void deliver(const QString &world, const QString &speaker, qint32 session, const QString &text,
                 int fromFleet, int fromSlot)
    {
        const QString delivered = text.left(255);
        for (Person &p : m_people)
            if (p.world == world && fromFleet >= 0)
                p.heard << speaker + u' ' + delivered;
        for (std::size_t f = 0; f < m_fleets.size(); ++f)
            for (const auto &[slot, w] : m_fleets[f]->worlds.asKeyValueRange())
                if (w == world && !(int(f) == fromFleet && slot == fromSlot))
                    m_fleets[f]->inbox.push_back({slot, session, speaker, delivered});
    }

    int collectSays(int f)
    {
        SimFleet &fleet = *m_fleets[f];
        const std::vector<WorldCall> says = fleet.fixture.world.journal.callsOf(WorldOperation::Say);
        int count = 0;
        for (; fleet.taken < says.size(); ++fleet.taken) {
            const WorldCall &call = says[fleet.taken];
            if (!fleet.worlds.contains(call.slot))
                continue; // a slot standing nowhere says into no world
            ++count;
            deliver(fleet.worlds.value(call.slot), botName(f, call.slot), botSession(f, call.slot),
                    call.arguments.at(0).toString(), f, call.slot);
        }
        return count;
    }

    std::vector<std::unique_ptr<SimFleet>> m_fleets;
    std::vector<Person> m_people;
};

using People = QList<std::pair<QString, QString>>;
using Fleets = QList<QStringList>;
using Counts = QMap<QString, int>;

} // namespace

Q_DECLARE_METATYPE(Fleets)
Q_DECLARE_METATYPE(People)
Q_DECLARE_METATYPE(Counts)
Q_DECLARE_METATYPE(FleetBus::Order)

// A line said once is relayed by each fleet at most once, whatever the
// arrangement of fleets and whether or not they recognised each other:
// people near the speaker hear no echo, people elsewhere hear it at most
// once per fleet that covers their world, and then all is quiet.
class RelayStormTest final : public QObject
{
    Q_OBJECT

private slots:
    void noLineBounces_data()
    {
        QTest::addColumn<Fleets>("fleets");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<FleetBus::Order>("order");
        QTest::addColumn<QString>("text");
        // Lines heard from bots, per person; -1 for "1 or 2", where the road
        // the line took first decides which copy a fleet passes on.
        QTest::addColumn<Counts>("heard");

        const QString hi = u"hi"_s;
        const QString longLine = QString(240, u'x');
        const Fleets shared{{u"Alpha"_s, u"Beta"_s}, {u"Beta"_s, u"Alpha"_s}};
        const Fleets ring{{u"Alpha"_s, u"Beta"_s}, {u"Beta"_s, u"Gamma"_s}, {u"Gamma"_s, u"Alpha"_s}};
        const Fleets chain{{u"Alpha"_s, u"Beta"_s}, {u"Beta"_s, u"Gamma"_s}, {u"Gamma"_s, u"Delta"_s}};
        const Fleets three{{u"Alpha"_s, u"Beta"_s}, {u"Beta"_s, u"Alpha"_s}, {u"Alpha"_s, u"Beta"_s}};
        const Counts sharedCounts{{u"Cleo"_s, 0}, {u"Ann"_s, 0}, {u"Dan"_s, 2}, {u"Bob"_s, 0}, {u"Eve"_s, 0}};
        const Counts ringCounts{{u"Cleo"_s, 0}, {u"Ann"_s, 0}, {u"Dan"_s, -1}, {u"Bob"_s, -1}, {u"Eve"_s, 0}};
        const Counts chainCounts{{u"Cleo"_s, 0}, {u"Ann"_s, 0}, {u"Dan"_s, 1}, {u"Bob"_s, 1}, {u"Eve"_s, 1}};
        const Counts threeCounts{{u"Cleo"_s, 0}, {u"Ann"_s, 0}, {u"Dan"_s, 3}, {u"Bob"_s, 0}, {u"Eve"_s, 0}};

        for (const bool recognised : {false, true}) {
            for (const auto order : {FleetBus::Order::OldestFirst, FleetBus::Order::NewestFirst}) {
                const char *how = recognised ? "recognised" : "strangers";
                const char *when = order == FleetBus::Order::OldestFirst ? "in order" : "copy first";
                const auto row = [&](const char *name, const Fleets &fleets, const QString &text,
                                     const Counts &counts) {
                    QTest::addRow("%s, %s, %s", name, how, when)
                        << fleets << recognised << order << text << counts;
                };
                row("two fleets in two worlds", shared, hi, sharedCounts);
                row("three fleets in a ring", ring, hi, ringCounts);
                row("three fleets in a chain", chain, hi, chainCounts);
                row("three fleets in two worlds", three, hi, threeCounts);
                row("long line, two fleets", shared, longLine, sharedCounts);
                row("emote, two fleets", shared, u"/me waves"_s, sharedCounts);
                row("emote, three fleets in two worlds", three, u"/me waves"_s, threeCounts);
                row("emote, three fleets in a chain", chain, u"/me waves"_s, chainCounts);
            }
        }
    }
    void noLineBounces()
    {
        QFETCH(Fleets, fleets);
        QFETCH(bool, recognised);
        QFETCH(FleetBus::Order, order);
        QFETCH(QString, text);
        QFETCH(Counts, heard);

        FleetBus bus(fleets, {{u"Cleo"_s, u"Alpha"_s},
                              {u"Ann"_s, u"Alpha"_s},
                              {u"Dan"_s, u"Beta"_s},
                              {u"Bob"_s, u"Gamma"_s},
                              {u"Eve"_s, u"Delta"_s}});
        if (recognised)
            bus.recogniseAll();
        bus.say(u"Cleo"_s, text);
        const int said = bus.run(order);
        QVERIFY2(said < 20, qPrintable(u"%1 lines said"_s.arg(said)));

        for (const auto &[name, expected] : heard.asKeyValueRange()) {
            const QStringList lines = bus.personNamed(name).heard;
            if (expected < 0)
                QVERIFY2(lines.size() == 1 || lines.size() == 2,
                         qPrintable(name + u": "_s + lines.join(u" | ")));
            else
                QVERIFY2(lines.size() == expected, qPrintable(name + u": "_s + lines.join(u" | ")));
        }
    }

    // In the ring each fleet passes on one copy: the two copies that reach
    // the fleet between Beta and Gamma add up to one line more in total.
    void ringPassesOneCopyPerFleet_data()
    {
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<FleetBus::Order>("order");
        for (const bool recognised : {false, true})
            for (const auto order : {FleetBus::Order::OldestFirst, FleetBus::Order::NewestFirst})
                QTest::addRow("%s, %s", recognised ? "recognised" : "strangers",
                              order == FleetBus::Order::OldestFirst ? "in order" : "copy first")
                    << recognised << order;
    }
    void ringPassesOneCopyPerFleet()
    {
        QFETCH(bool, recognised);
        QFETCH(FleetBus::Order, order);
        FleetBus bus({{u"Alpha"_s, u"Beta"_s}, {u"Beta"_s, u"Gamma"_s}, {u"Gamma"_s, u"Alpha"_s}},
                     {{u"Cleo"_s, u"Alpha"_s}, {u"Dan"_s, u"Beta"_s}, {u"Bob"_s, u"Gamma"_s}});
        if (recognised)
            bus.recogniseAll();
        bus.say(u"Cleo"_s, u"hi"_s);
        QCOMPARE(bus.run(order), 3);
        QCOMPARE(bus.personNamed(u"Dan"_s).heard.size() + bus.personNamed(u"Bob"_s).heard.size(), 3);
    }

    // The same person saying the same line twice is two lines, also when it
    // reaches a fleet second-hand through another fleet's bot.
    void aRepeatedLineIsRelayedAgain()
    {
        FleetBus bus({{u"Alpha"_s, u"Beta"_s}, {u"Beta"_s, u"Gamma"_s}},
                     {{u"Cleo"_s, u"Alpha"_s}, {u"Dan"_s, u"Beta"_s}, {u"Bob"_s, u"Gamma"_s}});
        bus.say(u"Cleo"_s, u"hi"_s);
        bus.run(FleetBus::Order::OldestFirst);
        bus.say(u"Cleo"_s, u"hi"_s);
        bus.run(FleetBus::Order::OldestFirst);
        QCOMPARE(bus.personNamed(u"Dan"_s).heard.size(), 2);
        QCOMPARE(bus.personNamed(u"Bob"_s).heard.size(), 2);
    }
};

TEVO_TEST_CLASS(RelayStormTest)
#include "relaystormtest.moc"
