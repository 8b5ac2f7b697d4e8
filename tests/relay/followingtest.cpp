#include "followstatesetter.h"
#include "relayfixture.h"
#include "testregistry.h"

#include "avatars/followgeometry.h"
#include "avatars/following.h"
#include "relay/commanddispatcher.h"
#include "world/worldattributes.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
constexpr int Slot = 4;

struct FollowFixture : CommandFixture
{
    FollowFixture()
    {
        fixture.fillSlot(Slot, u"1.5N 2.25W 0.5a 90"_s);
        fixture.state().slot(Slot).Roster.insert(u"Ann"_s, 1004, 11); // the owner
        fixture.state().slot(Slot).Roster.insert(u"Bob"_s, 5, 12);
        fixture.fleet->SelectSlot(SlotNumber(7));
        fixture.world.journal.clear();
    }

    void moveAvatar(const QString &name, qint32 x, qint32 y, qint32 z, qint32 heading)
    {
        fixture.raise(Slot, WorldEvent::AvatarChanged,
                      {{WorldAttribute::AvatarName, name},
                       {WorldAttribute::AvatarX, x},
                       {WorldAttribute::AvatarY, y},
                       {WorldAttribute::AvatarZ, z},
                       {WorldAttribute::AvatarYaw, heading}});
        following.AvatarChanged(SlotNumber(Slot));
    }

    // The target leaves the bot's view, as the departure handler does it.
    void leave(const QString &name)
    {
        fixture.state().slot(Slot).Roster.remove(name);
        following.ArmFollowWait(SlotNumber(Slot), name);
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            following.timFollow_Timer();
    }

    int updates() { return fixture.sdk(Slot).countOf(WorldOperation::UpdateState); }

    QList<qint32> position()
    {
        ScriptedWorldControl &sdk = fixture.sdk(Slot);
        return {sdk.intAttribute(WorldAttribute::MyX), sdk.intAttribute(WorldAttribute::MyY),
                sdk.intAttribute(WorldAttribute::MyZ), sdk.intAttribute(WorldAttribute::MyYaw)};
    }

    bool goneHome() { return updates() == 1 && position() == QList<qint32>{2250, 500, 1500, 9000}; }
};
} // namespace

class FollowingTest final : public QObject
{
    Q_OBJECT

private slots:
    void start_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("target");
        QTest::newRow("named") << u"Bob"_s << u"Bob"_s;
        QTest::newRow("me") << u"me"_s << u"Ann"_s;
        QTest::newRow("Me is a name") << u"Me"_s << u"Me"_s;
        QTest::newRow("not in view") << u"Zed"_s << u"Zed"_s;
    }
    void start()
    {
        QFETCH(QString, argument);
        QFETCH(QString, target);
        FollowFixture f;
        f.dispatcher.dispatch(SessionId(11), u"#follow_"_s + argument, u"Ann"_s, SlotNumber(Slot));
        QCOMPARE(f.fixture.world.spoken(), QStringList{u"4:Whisper:11:Following "_s + target});
        QVERIFY(f.fixture.state().slot(Slot).Follow.active());
        QCOMPARE(f.fixture.state().slot(Slot).Follow.target(), target);
        QCOMPARE(f.updates(), 0); // the bot moves at the target's next move
    }

    void moves_data()
    {
        QTest::addColumn<qint32>("heading");
        QTest::addColumn<QList<qint32>>("expected"); // west-east, altitude, north-south, heading
        QTest::newRow("0") << 0 << QList<qint32>{1000, 50, 1800, 0};
        QTest::newRow("900") << 900 << QList<qint32>{800, 50, 2000, 900};
        QTest::newRow("1800") << 1800 << QList<qint32>{1000, 50, 2200, 1800};
        QTest::newRow("2700") << 2700 << QList<qint32>{1200, 50, 2000, 2700};
        QTest::newRow("3600") << 3600 << QList<qint32>{1000, 50, 1800, 0};
        QTest::newRow("4500") << 4500 << QList<qint32>{800, 50, 2000, 900};
        // 200 sin 45 degrees = 141.42: 858.58 and 1858.58 round up.
        QTest::newRow("450") << 450 << QList<qint32>{859, 50, 1859, 450};
        // sin -1 degree: +3.49 west-east; cos: 199.97.
        QTest::newRow("-10") << -10 << QList<qint32>{1003, 50, 1800, -10};
        QTest::newRow("-3610") << -3610 << QList<qint32>{1003, 50, 1800, -10};
    }
    void moves()
    {
        QFETCH(qint32, heading);
        QFETCH(QList<qint32>, expected);
        FollowFixture f;
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        f.moveAvatar(u"Bob"_s, 1000, 50, 2000, heading);
        QCOMPARE(f.position(), expected);
        QCOMPARE(f.updates(), 1);
    }

    void movesAtTheEdgeOfTheRange()
    {
        FollowFixture f;
        constexpr qint32 high = std::numeric_limits<qint32>::max();
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        f.moveAvatar(u"Bob"_s, high, high, std::numeric_limits<qint32>::min(), 2700);
        QCOMPARE(f.position(), (QList<qint32>{high, high, std::numeric_limits<qint32>::min(), 2700}));
    }

    void roundsHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint32>("rounded");
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("-3.5") << -3.5 << -4;
        QTest::newRow("858.58") << 858.58 << 859;
        QTest::newRow("too high") << 1e12 << std::numeric_limits<qint32>::max();
        QTest::newRow("too low") << -1e12 << std::numeric_limits<qint32>::min();
        QTest::newRow("not a number") << std::nan("") << 0;
    }
    void roundsHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(qint32, rounded);
        QCOMPARE(roundHalfEven(value), rounded);
    }

    void movesNothing_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("mover");
        QTest::newRow("another avatar") << true << u"Ann"_s;
        QTest::newRow("other letter case") << true << u"bob"_s;
        QTest::newRow("not following") << false << u"Bob"_s;
    }
    void movesNothing()
    {
        QFETCH(bool, active);
        QFETCH(QString, mover);
        FollowFixture f;
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        FollowStateSetter::follow(f.fixture.state().slot(Slot).Follow, u"Bob"_s, active);
        f.fixture.world.journal.clear();
        f.moveAvatar(mover, 1000, 50, 2000, 0);
        QCOMPARE(f.fixture.world.journal.calls.size(), size_t(0));
    }

    void goesHomeOnTheTenthTick()
    {
        FollowFixture f;
        QList<int> shown;
        connect(&f.fixture.fleet->panel(), &SlotPanel::shown, this,
                [&] { shown << f.fixture.fleet->panel().slotNumber(); });
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        f.leave(u"Bob"_s);
        f.ticks(9);
        QCOMPARE(f.updates(), 0);
        QVERIFY(f.fixture.state().slot(Slot).Follow.active());
        f.ticks(1);
        QVERIFY(f.goneHome());
        QVERIFY(!f.fixture.state().slot(Slot).Follow.active());
        QCOMPARE(f.fixture.state().slot(Slot).Follow.target(), QString());
        QCOMPARE(f.fixture.state().CurrentSlot, Slot);
        QCOMPARE(shown.first(), 8); // stepped forward from 7, round to 4
        QCOMPARE(shown.last(), Slot);
        QCOMPARE(f.fixture.world.spoken(), QStringList{u"4:Whisper:11:Following Bob"_s});
        QVERIFY(!f.fixture.state().slot(Slot).Follow.waits().at(0).SecondsLeft);
        f.ticks(20);
        QCOMPARE(f.updates(), 1);
    }

    void keepsFollowingATargetThatCameBack()
    {
        FollowFixture f;
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        f.leave(u"Bob"_s);
        f.ticks(5);
        f.fixture.state().slot(Slot).Roster.insert(u"Bob"_s, 5, 13);
        f.ticks(10);
        QCOMPARE(f.updates(), 0);
        QVERIFY(f.fixture.state().slot(Slot).Follow.active());
        QCOMPARE(f.fixture.state().CurrentSlot, 7);
    }

    void stopDuringTheWaitStaysPut()
    {
        FollowFixture f;
        f.dispatcher.dispatch(SessionId(11), u"#follow_Bob"_s, u"Ann"_s, SlotNumber(Slot));
        f.leave(u"Bob"_s);
        f.ticks(4);
        f.dispatcher.dispatch(SessionId(11), u"#stop"_s, u"Ann"_s, SlotNumber(Slot));
        f.ticks(10);
        QCOMPARE(f.updates(), 0);
        QCOMPARE(f.fixture.state().CurrentSlot, 7);
        QCOMPARE(f.fixture.world.spoken(),
                 (QStringList{u"4:Whisper:11:Following Bob"_s, u"4:Whisper:11:No longer following Bob"_s}));
        QVERIFY(!f.fixture.state().slot(Slot).Follow.waits().at(0).SecondsLeft);
    }

    void earlierTargetsWaitDoesNothing()
    {
        FollowFixture f;
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        f.leave(u"Bob"_s);
        f.ticks(3);
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Ann"_s);
        f.ticks(10);
        QCOMPARE(f.updates(), 0);
        QCOMPARE(f.fixture.state().slot(Slot).Follow.target(), u"Ann"_s);
    }

    void eleventhDepartureNotRecorded()
    {
        // Ten departures fill every entry; the eleventh, five seconds later,
        // finds none free. Bob is back when the ten run out and leaves again
        // two seconds after: had the eleventh been recorded, the bot would
        // go home at tick 15; it goes home at tick 22, ten after the twelfth.
        FollowFixture f;
        SlotState &slot = f.fixture.state().slot(Slot);
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        for (int i = 0; i < 10; ++i) {
            f.leave(u"Bob"_s);
            slot.Roster.insert(u"Bob"_s, 5, 12);
        }
        f.ticks(5);
        f.leave(u"Bob"_s);
        for (const FollowWaitEntry &entry : slot.Follow.waits())
            QCOMPARE(entry.SecondsLeft, std::optional<int>(5));
        f.ticks(4);
        slot.Roster.insert(u"Bob"_s, 5, 12);
        f.ticks(3);
        f.leave(u"Bob"_s);
        f.ticks(3);
        QCOMPARE(f.updates(), 0);
        f.ticks(6);
        QCOMPARE(f.updates(), 0);
        f.ticks(1);
        QVERIFY(f.goneHome());
    }

    void emptyNameArmsNothing()
    {
        FollowFixture f;
        f.following.ArmFollowWait(SlotNumber(Slot), QString());
        f.ticks(10);
        QCOMPARE(f.updates(), 0);
        QCOMPARE(f.fixture.state().CurrentSlot, 7);
    }

    void refusedCoordinatesStillUpdate()
    {
        // The parser refuses the text, tells the operator and logs the slot
        // out; the timer still sends what it left and updates.
        FollowFixture f;
        f.fixture.state().Details.setCell(Slot, DetailColumn::Coordinates, u"1N 2S"_s);
        f.following.StartFollowing(SessionId(11), SlotNumber(Slot), u"Ann"_s, u"Bob"_s);
        f.leave(u"Bob"_s);
        f.ticks(10);
        QCOMPARE(f.fixture.notifier.messages, QStringList{u"Please enter correct coordinates."_s});
        QCOMPARE(f.fixture.state().Details.cell(Slot, DetailColumn::Status), StatusOffline);
        QCOMPARE(f.updates(), 1);
        QCOMPARE(f.fixture.sdk(Slot).intAttribute(WorldAttribute::MyZ), 1000);
    }
};

TEVO_TEST_CLASS(FollowingTest)
#include "followingtest.moc"
