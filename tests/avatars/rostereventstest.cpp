/*
 * Checks what avatar arrivals, departures and a slot's reset do to the roster rows, the follow
 * waits and the peer records, and what the bot whispers along the way. The tests raise events on
 * the fixture through arrive and leave; RosterHandlers, installed as the fleet's event handler,
 * passes them on to RosterEvents or Following. The outcome is then read from the slot's state or
 * from f.world.spoken(), whose entries have the form "slot:Whisper:session:text". Fixture and
 * handlers are built anew for each test, so no roster, wait or peer record carries over.
 */
#include "avatars/rosterevents.h"
#include "avatars/following.h"
#include "fleet/fleetlimits.h"
#include "fleet/sloteventhandler.h"
#include "fleetfixture.h"
#include "followstatesetter.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QTest>

namespace {

// The attributes of an arrival. The citizen number travels in AvatarPrivilege, and rows() shows it
// as the third field.
QMap<qint32, QVariant> avatar(const QString &name, qint32 session, qint32 citizen = 0)
{
    return {{WorldAttribute::AvatarName, name},
            {WorldAttribute::AvatarSession, session},
            {WorldAttribute::AvatarPrivilege, citizen}};
}

void arrive(FleetFixture &f, int slot, const QString &name, qint32 session, qint32 citizen = 0)
{
    f.raise(slot, WorldEvent::AvatarArrived, avatar(name, session, citizen));
}

// A departure is given the name alone, without a session, so the tests rely on the roster row
// being found by name.
void leave(FleetFixture &f, int slot, const QString &name)
{
    f.raise(slot, WorldEvent::AvatarLeft, {{WorldAttribute::AvatarName, name}});
}

// The roster of a slot as "row:name:citizen:session", ascending.
QStringList rows(FleetFixture &f, int slot)
{
    QStringList out;
    for (const auto &[row, entry] : f.state().slot(slot).Roster.rows())
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(row)
                   .arg(entry.Name)
                   .arg(entry.CitizenNumber)
                   .arg(entry.Session);
    return out;
}

// The avatar half of the fleet's handlers: the rosters and the follower
// their departures arm, with no chat network above them.
class RosterHandlers final : public SlotEventHandler
{
public:
    // The one Fleet fills every fleet-side role the two handlers ask for. RosterEvents also takes
    // the follower, which is how a departure can arm a follow wait.
    explicit RosterHandlers(Fleet &fleet)
        : m_fleet(fleet), m_following(fleet, fleet, fleet), m_roster(fleet, fleet, m_following)
    {
        // Installed in the constructor's body, when both handlers are already built, so an event
        // can't reach a half-made object.
        m_fleet.setSlotEventHandler(this);
    }
    // The fleet holds a plain pointer to this object, so it has to be cleared while the fleet
    // still exists.
    ~RosterHandlers() override { m_fleet.setSlotEventHandler(nullptr); }

    void AvatarArrived(SlotNumber slot) override { m_roster.AvatarArrived(slot); }
    void AvatarChanged(SlotNumber slot) override { m_following.AvatarChanged(slot); }
    void AvatarLeft(SlotNumber slot) override { m_roster.AvatarLeft(slot); }
    void ChatHeard(SlotNumber) override {}
    void NamedTextReceived(SlotNumber) override {}
    // Only the follower is told that a slot started over; the roster handler takes no part in it.
    void SlotStartedOver(SlotNumber slot) override { m_following.SlotStartedOver(slot); }

private:
    Fleet &m_fleet;
    // Must stay above m_roster: members are built in declaration order, and m_roster is
    // constructed with a reference to this one.
    Following m_following;
    RosterEvents m_roster;
};

} // namespace

class RosterEventsTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture = std::make_unique<FleetFixture>();
        m_network = std::make_unique<RosterHandlers>(*m_fixture->fleet);
        // Slots never logged in hold "" as their bot name; give them names.
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
            m_fixture->state().setBracketedBotName(slot, QStringLiteral("[Bot%1]").arg(slot));
    }
    void cleanup()
    {
        // The handlers go first, because their destructor calls into the fleet that the fixture
        // owns.
        m_network.reset();
        m_fixture.reset();
    }

    void greetsEveryArrivalAndRecordsOnce()
    {
        FleetFixture &f = *m_fixture;
        f.state().WelcomeMessage = QStringLiteral("Welcome!");
        // 70000 does not fit in 16 bits: cut to that width it would become 4464, and both the
        // whisper and the roster row would show it.
        arrive(f, 3, QStringLiteral("Ann"), 70000, 123);
        arrive(f, 3, QStringLiteral("Ann"), 70001, 999); // again without leaving
        QCOMPARE(f.world.spoken(), (QStringList{QStringLiteral("3:Whisper:70000:Welcome!"),
                                                QStringLiteral("3:Whisper:70001:Welcome!")}));
        // Session numbers beyond 16 bits are held whole; the first values stay.
        QCOMPARE(rows(f, 3), QStringList{QStringLiteral("1:Ann:123:70000")});
        // An arrival is recorded only in the slot that saw it.
        QCOMPARE(f.state().slot(4).Roster.count(), 0);
    }

    void asksOnlyNewBotsOfOtherFleets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asked");
        QTest::newRow("other fleet's bot") << QStringLiteral("[Peer]") << true;
        QTest::newRow("own bot") << QStringLiteral("[Bot7]") << false;
        QTest::newRow("bracket inside") << QStringLiteral("A[x]") << false;
        QTest::newRow("person") << QStringLiteral("Ann") << false;
        // Own bots are recognised by exact spelling: "[bot7]" differs from slot 7's "[Bot7]" and
        // so counts as a bot of another fleet.
        QTest::newRow("own bot in other case") << QStringLiteral("[bot7]") << true;
        // An empty name is neither asked nor given a roster row, hence the count of 0 in the test
        // below.
        QTest::newRow("empty name") << QString() << false;
    }
    void asksOnlyNewBotsOfOtherFleets()
    {
        QFETCH(QString, name);
        QFETCH(bool, asked);
        FleetFixture &f = *m_fixture;
        arrive(f, 2, name, 44);
        arrive(f, 2, name, 44); // a second arrival is never asked
        // No welcome message is set here, so the query is the only whisper that can appear, and it
        // must appear once for two arrivals.
        const QStringList query{QStringLiteral("2:Whisper:44:#AreYouAStandardTeVoPhoneBot?")};
        QCOMPARE(f.world.spoken(), asked ? query : QStringList());
        QCOMPARE(f.state().slot(2).Roster.count(), name.isEmpty() ? 0 : 1);
    }

    void reusesLowestFreeRow()
    {
        FleetFixture &f = *m_fixture;
        arrive(f, 1, QStringLiteral("A"), 1);
        arrive(f, 1, QStringLiteral("B"), 2);
        arrive(f, 1, QStringLiteral("C"), 3);
        arrive(f, 1, QStringLiteral("D"), 4);
        // D leaves row 4 before B leaves row 2, so the order of leaving differs from the row
        // order. E must still take 2, the lowest free row, then F takes 4, and "b" goes to the new
        // row 5.
        leave(f, 1, QStringLiteral("D"));
        leave(f, 1, QStringLiteral("B"));
        arrive(f, 1, QStringLiteral("E"), 5);
        arrive(f, 1, QStringLiteral("F"), 6);
        arrive(f, 1, QStringLiteral("b"), 7); // another avatar than B
        QCOMPARE(rows(f, 1),
                 (QStringList{QStringLiteral("1:A:0:1"), QStringLiteral("2:E:0:5"), QStringLiteral("3:C:0:3"),
                              QStringLiteral("4:F:0:6"), QStringLiteral("5:b:0:7")}));
        // Session 2 was B's; it must go with the row and not linger once E has taken row 2.
        QVERIFY(!f.state().slot(1).Roster.containsSession(2));
    }

    void startingOverEndsTheFollowButNotItsWaits()
    {
        FleetFixture &f = *m_fixture;
        SlotState &slot = f.state().slot(2);
        FollowStateSetter::follow(slot.Follow, QStringLiteral("Ann"));
        // Wait 0 is armed with 10 seconds for Ann, so that the reset has something it must leave
        // alone.
        FollowStateSetter::arm(slot.Follow, 0, 10, QStringLiteral("Ann"));
        // Slot 1 follows the same name, which shows that the reset ends the follow by slot and not
        // by target.
        FollowStateSetter::follow(f.state().slot(1).Follow, QStringLiteral("Ann"));
        // ResetSlotState takes no slot and works on the selected one, so the selection has to come
        // first.
        f.fleet->SelectSlot(SlotNumber(2));
        f.fleet->ResetSlotState();
        QVERIFY(!slot.Follow.active());
        QCOMPARE(slot.Follow.target(), QString());
        QCOMPARE(slot.Follow.waits().at(0).SecondsLeft, std::optional<int>(10));
        QVERIFY(f.state().slot(1).Follow.active());
    }

    void fullRosterStillGreets()
    {
        FleetFixture &f = *m_fixture;
        f.state().WelcomeMessage = QStringLiteral("Hi");
        AvatarRoster &roster = f.state().slot(5).Roster;
        // Filling the roster directly raises no events, so none of these avatars is greeted and
        // the list of whispers stays empty until the late arrival.
        for (int i = 1; i <= AvatarRoster::Capacity; ++i)
            roster.insert(QStringLiteral("A%1").arg(i), 0, i);
        arrive(f, 5, QStringLiteral("[Late]"), 20000);
        // The bracketed name would normally draw the query sent to other fleets' bots. With no row
        // free for it, only the greeting is whispered.
        QCOMPARE(f.world.spoken(), QStringList{QStringLiteral("5:Whisper:20000:Hi")});
        QVERIFY(!roster.containsName(QStringLiteral("[Late]")));
        QCOMPARE(roster.count(), AvatarRoster::Capacity);
    }

    void departureArmsFollowWaitOnlyForTarget()
    {
        FleetFixture &f = *m_fixture;
        SlotState &slot = f.state().slot(4);
        FollowStateSetter::follow(slot.Follow, QStringLiteral("Ann"));
        arrive(f, 4, QStringLiteral("Bob"), 2);
        arrive(f, 4, QStringLiteral("Ann"), 1);
        leave(f, 4, QStringLiteral("Bob"));
        // Bob is in the roster but is not the target, so his departure must leave the first wait
        // empty.
        QVERIFY(!slot.Follow.waits().at(0).SecondsLeft);
        leave(f, 4, QStringLiteral("Ann"));
        QVERIFY(!slot.Roster.containsName(QStringLiteral("Ann")));
        QCOMPARE(slot.Follow.waits().at(0).Name, QStringLiteral("Ann"));
        QCOMPARE(slot.Follow.waits().at(0).SecondsLeft, std::optional<int>(10));
        QVERIFY(!slot.Follow.waits().at(1).SecondsLeft);
        // The target that is not in the roster arms nothing.
        leave(f, 4, QStringLiteral("Ann"));
        // Ann's first departure removed her row. Had the second one armed a wait too, it would
        // show up in wait 1, as wait 0 is taken.
        QVERIFY(!slot.Follow.waits().at(1).SecondsLeft);
    }

    void departureForgetsPeer()
    {
        FleetFixture &f = *m_fixture;
        SlotState &slot = f.state().slot(6);
        arrive(f, 6, QStringLiteral("[Peer]"), 12);
        slot.Peers.add(QStringLiteral("[Peer]"), 12);
        slot.Peers.add(QStringLiteral("[Other]"), 13);
        // Added twice on purpose: one departure must clear every record of the peer, which the
        // matches check below would catch if a copy survived.
        slot.Peers.add(QStringLiteral("[Peer]"), 12);
        leave(f, 6, QStringLiteral("[Peer]"));
        QCOMPARE(slot.Roster.count(), 0);
        QVERIFY(!slot.Peers.matches(QStringLiteral("[Peer]"), 12));
        // The first record is blanked where it stands. If the later ones moved up, "[Other]" with
        // session 13 would be found here.
        QCOMPARE(slot.Peers.records().at(0).Session, 0);
        QVERIFY(slot.Peers.matches(QStringLiteral("[Other]"), 13));
        // Not in the roster: the peer records are still cleaned.
        slot.Peers.add(QStringLiteral("[Ghost]"), 14);
        leave(f, 6, QStringLiteral("[Ghost]"));
        QVERIFY(!slot.Peers.matches(QStringLiteral("[Ghost]"), 14));
    }

private:
    std::unique_ptr<FleetFixture> m_fixture;
    // Declared after m_fixture so that implicit destruction, which runs in reverse order, also
    // removes the handlers before the fleet.
    std::unique_ptr<RosterHandlers> m_network;
};

TEVO_TEST_CLASS(RosterEventsTest)
#include "rostereventstest.moc"
