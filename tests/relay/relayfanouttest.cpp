#include "relay/relayfanout.h"
#include "fleet/fleetlimits.h"
#include "relay/private/relayedtext.h"
#include "relayfixture.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct FanoutFixture : RelayFixture
{
    FanoutFixture()
    {
        nameBots();
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            // All slots start with the same host and port in their details, so a difference
            // between universes has to come from the identity a test sets.
            BotDetails &details = fixture.state().Details;
            details.setCell(slot, DetailColumn::Universe, u"universe.test"_s);
            details.setCell(slot, DetailColumn::Port, u"6670"_s);
        }
    }

    // The slots that said something, in call order.
    QList<int> sayingSlots() const
    {
        QList<int> out;
        for (const WorldCall &call : fixture.world.journal.callsOf(WorldOperation::Say))
            out << call.slot;
        return out;
    }

    // Builds the list in rising slot order. Compared with sayingSlots(), it therefore checks the
    // order of speaking as well as which slots spoke.
    static QList<int> allBut(const QList<int> &skipped)
    {
        QList<int> out;
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
            if (!skipped.contains(slot))
                out << slot;
        return out;
    }

    // Logs the slot in to the world as the operator would, its connection
    // reaching the universe at the address and port given.
    bool logIn(int slot, const QString &identity, const QString &world)
    {
        fixture.fillSlot(slot);
        fixture.state().Details.setCell(slot, DetailColumn::World, world);
        fixture.sdk(slot).setConnectedUniverse(identity);
        fixture.fleet->SelectSlot(SlotNumber(slot));
        fixture.fleet->cmdLogin_Click();
        return fixture.state().Details.isOnline(slot);
    }

    // The operator types another world into an online slot's details.
    void editWorld(int slot, const QString &world)
    {
        fixture.fleet->SelectSlot(SlotNumber(slot));
        fixture.fleet->panel().txtDetails_Change(DetailColumn::World, world);
    }

    RelayFanout fanout{*fixture.fleet, *fixture.fleet, fixture.fleet->stats(), fixture.notifier};
};

} // namespace

class RelayFanoutTest final : public QObject
{
    Q_OBJECT

private slots:
    void skipsExactlyTheSlotsThatSeeTheSpeaker()
    {
        FanoutFixture f;
        FleetState &state = f.fixture.state();
        state.slot(3).Roster.insert(u"Ann"_s, 0, 77);
        state.slot(17).Roster.insert(u"Ann2"_s, 0, 77); // same session, another name: still skipped
        // Bob has session 78, so seeing him does not keep the last slot from speaking.
        state.slot(FleetLimits::SlotCount).Roster.insert(u"Bob"_s, 0, 78);
        state.slot(8).SlotHidden = true; // a hidden slot still says others' lines
        f.fanout.WriteChatLog(u"Ann"_s, u"hello"_s, SlotNumber(3), false, SessionId(77));
        // Slots 3 and 17 both have session 77 in their rosters. The match is by session, which is
        // why the differing name in slot 17 changes nothing.
        QCOMPARE(f.sayingSlots(), FanoutFixture::allBut({3, 17}));
        for (const WorldCall &call : f.fixture.world.journal.calls)
            QCOMPARE(call.arguments, QVariantList{u"Ann:      hello"_s});
    }

    // Slot 3 hears at 127.0.0.1:6670; slot 9 connected where the row says.
    void otherUniverseSlotStillSays_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("same universe") << u"127.0.0.1:6670"_s << true;
        // While a slot's universe is unknown it is taken to be the same one, so a matching session
        // is enough to skip it. The choice risks a missing line, not a doubled one.
        QTest::newRow("not known yet") << QString() << true;
        // Address and port both belong to the identity; a difference in either makes it another
        // universe, where session 77 is somebody else.
        QTest::newRow("other address") << u"127.0.0.2:6670"_s << false;
        QTest::newRow("other port") << u"127.0.0.1:6671"_s << false;
    }
    void otherUniverseSlotStillSays()
    {
        QFETCH(QString, identity);
        QFETCH(bool, skipped);
        FanoutFixture f;
        FleetState &state = f.fixture.state();
        state.slot(3).UniverseIdentity = u"127.0.0.1:6670"_s;
        state.slot(9).UniverseIdentity = identity;
        // Host texts do not count: the same server under another spelling.
        state.Details.setCell(9, DetailColumn::Universe, u"localhost"_s);
        state.slot(3).Roster.insert(u"Ann"_s, 0, 77);
        // Both rosters hold session 77, so the roster alone cannot settle whether slot 9 sees Ann.
        // The identity has to.
        state.slot(9).Roster.insert(u"Zoe"_s, 0, 77); // near slot 9's bot, maybe in another universe
        f.fanout.WriteChatLog(u"Ann"_s, u"hello"_s, SlotNumber(3), false, SessionId(77));
        QCOMPARE(f.sayingSlots(), FanoutFixture::allBut(skipped ? QList<int>{3, 9} : QList<int>{3}));
    }

    // A bot whose control still holds events may not have the speaker in
    // its roster yet. Slot 3 logged in to Alpha at 127.0.0.1:6670 and hears
    // Ann; slot 9 logged in where the row says, and its roster lacks her.
    // The World details may be edited after the login: the worlds the bots
    // entered are what count.
    void slotWithDueEventsRelaysOnlyOutsideTheSpeakersWorld_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("world");
        QTest::addColumn<bool>("due");
        QTest::addColumn<QString>("editedWorld");
        QTest::addColumn<QString>("editedHearingWorld");
        QTest::addColumn<bool>("relays");
        const QString here = u"127.0.0.1:6670"_s;
        QTest::newRow("due, speaker's world")
            << here << u"Alpha"_s << true << QString() << QString() << false;
        QTest::newRow("due, other world") << here << u"Beta"_s << true << QString() << QString() << true;
        QTest::newRow("due, same name in another universe")
            << u"127.0.0.2:6670"_s << u"Alpha"_s << true << QString() << QString() << true;
        // World names are compared exactly: "alpha" is a different world from "Alpha", so the slot
        // speaks.
        QTest::newRow("due, world name in other case")
            << here << u"alpha"_s << true << QString() << QString() << true;
        // With no events waiting the roster is up to date, and its lacking Ann means that the bot
        // does not see her, even in the same world.
        QTest::newRow("nothing due, roster lacks the speaker")
            << here << u"Alpha"_s << false << QString() << QString() << true;
        // In this row and the three after it, an edit makes the World details disagree with the
        // worlds entered. The expected result is the one the row would have without the edit.
        QTest::newRow("due, own setting edited away from the speaker's world")
            << here << u"Alpha"_s << true << u"Beta"_s << QString() << false;
        QTest::newRow("due, own setting edited to the speaker's world")
            << here << u"Beta"_s << true << u"Alpha"_s << QString() << true;
        QTest::newRow("due, hearing slot's setting edited to the bot's world")
            << here << u"Beta"_s << true << QString() << u"Beta"_s << true;
        QTest::newRow("due, hearing slot's setting edited away from the bot's world")
            << here << u"Alpha"_s << true << QString() << u"Beta"_s << false;
    }
    void slotWithDueEventsRelaysOnlyOutsideTheSpeakersWorld()
    {
        QFETCH(QString, identity);
        QFETCH(QString, world);
        QFETCH(bool, due);
        QFETCH(QString, editedWorld);
        QFETCH(QString, editedHearingWorld);
        QFETCH(bool, relays);
        FanoutFixture f;
        QVERIFY(f.logIn(3, u"127.0.0.1:6670"_s, u"Alpha"_s));
        QVERIFY(f.logIn(9, identity, world));
        // The arrival is left waiting in the control and not delivered, so slot 9's roster does
        // not yet have session 77 although Ann is near its bot.
        if (due)
            f.fixture.sdk(9).queueEvent(WorldEvent::AvatarArrived, {{WorldAttribute::AvatarSession, 77},
                                                                    {WorldAttribute::AvatarName, u"Ann"_s}});
        // An empty text in the row means no edit. The edits come after both logins, since an
        // earlier one would change the world that is entered.
        if (!editedWorld.isEmpty())
            f.editWorld(9, editedWorld);
        if (!editedHearingWorld.isEmpty())
            f.editWorld(3, editedHearingWorld);
        // Ann is put into the hearing slot's roster alone, so slot 3 is skipped in every row and
        // slot 9 is the one in question.
        f.fixture.state().slot(3).Roster.insert(u"Ann"_s, 0, 77);
        f.fanout.WriteChatLog(u"Ann"_s, u"hello"_s, SlotNumber(3), false, SessionId(77));
        QCOMPARE(f.sayingSlots(), FanoutFixture::allBut(relays ? QList<int>{3} : QList<int>{3, 9}));
    }

    // Only the speaker's own arrival waiting in slot 9's control holds its
    // bot back: with real range a bot of her world that has other events
    // due may stand far from her, and its people hear her from it alone.
    void onlyTheSpeakersArrivalHoldsABotBack_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<qint32>("session");
        QTest::addColumn<bool>("relays");
        QTest::newRow("her arrival") << int(WorldEvent::AvatarArrived) << 77 << false;
        QTest::newRow("someone else's arrival") << int(WorldEvent::AvatarArrived) << 78 << true;
        QTest::newRow("someone else's move") << int(WorldEvent::AvatarChanged) << 78 << true;
        QTest::newRow("a line heard there") << int(WorldEvent::ChatHeard) << 78 << true;
    }
    void onlyTheSpeakersArrivalHoldsABotBack()
    {
        QFETCH(int, event);
        QFETCH(qint32, session);
        QFETCH(bool, relays);
        FanoutFixture f;
        QVERIFY(f.logIn(3, u"127.0.0.1:6670"_s, u"Alpha"_s));
        QVERIFY(f.logIn(9, u"127.0.0.1:6670"_s, u"Alpha"_s));
        f.fixture.sdk(9).queueEvent(WorldEvent(event), {{WorldAttribute::AvatarSession, session},
                                                        {WorldAttribute::ChatSession, session},
                                                        {WorldAttribute::AvatarName, u"Someone"_s}});
        f.fixture.state().slot(3).Roster.insert(u"Ann"_s, 0, 77);
        f.fanout.WriteChatLog(u"Ann"_s, u"hello"_s, SlotNumber(3), false, SessionId(77));
        QCOMPARE(f.sayingSlots(), FanoutFixture::allBut(relays ? QList<int>{3} : QList<int>{3, 9}));
    }

    void dropsFilteredLines_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("relayed");
        QTest::newRow("ordinary") << u"Ann"_s << false << true;
        QTest::newRow("muted") << u"Mo"_s << false << false;
        // The mute list distinguishes upper and lower case, so muting Mo does not silence mo.
        QTest::newRow("muted name in other case") << u"mo"_s << false << true;
        // This is the name of one of the fleet's own bots. Relaying its lines would make the bots
        // repeat one another without end.
        QTest::newRow("own bot") << u"[Bot12]"_s << false << false;
        QTest::newRow("hidden hearing slot") << u"Ann"_s << true << false;
    }
    void dropsFilteredLines()
    {
        QFETCH(QString, speaker);
        QFETCH(bool, hidden);
        QFETCH(bool, relayed);
        FanoutFixture f;
        FleetState &state = f.fixture.state();
        state.Mutes.add(u"Mo"_s);
        state.slot(3).SlotHidden = hidden;
        // Logging is switched on so that the log file is a real check: a relayed line creates it,
        // and a dropped line must leave no trace there either.
        f.fixture.fleet->panel().optLog_Click();
        f.fixture.fleet->panel().chkLogMain_Click(true);
        f.fanout.WriteChatLog(speaker, u"hi"_s, SlotNumber(3), false, SessionId(1));
        // Session 1 is in no roster, so nothing is skipped and even the hearing slot 3 speaks. A
        // relayed line thus gives SlotCount calls.
        QCOMPARE(f.sayingSlots().size(), relayed ? FleetLimits::SlotCount : 0);
        QCOMPARE(QFile::exists(f.fixture.fleet->dataPath(u"Logs/CompiledLog.txt"_s)), relayed);
    }

    // A bot whose universe has fallen behind drops the lines of a speaker
    // beyond a person's chat rate; a quiet speaker's line still goes
    // through it, and the drops are counted for the slot that dropped them
    // and told to the operator once the loop is free.
    void backedUpBotDropsOnlyFastSpeakers()
    {
        FanoutFixture f;
        f.fixture.state().Stats.setClock([] { return qint64(5000000); });
        f.fixture.sdk(5).setBackedUp(true);
        const int share = int(SpeakerShares::Burst);
        const int over = 3;
        QStringList flood;
        for (int i = 0; i < share + over; ++i) {
            flood << u"[Flood]:      spam %1"_s.arg(i);
            f.fanout.WriteChatLog(u"[Flood]"_s, u"spam %1"_s.arg(i), SlotNumber(1), false, SessionId(90));
        }
        f.fanout.WriteChatLog(u"Ann"_s, u"hi"_s, SlotNumber(2), false, SessionId(91));

        const auto saidBy = [&](int slot) {
            QStringList texts;
            for (const WorldCall &call : f.fixture.sdk(slot).callsOf(WorldOperation::Say))
                texts << call.arguments.at(0).toString();
            return texts;
        };
        QCOMPARE(saidBy(5), flood.mid(0, share) + QStringList{u"Ann:      hi"_s});
        QCOMPARE(saidBy(6), flood + QStringList{u"Ann:      hi"_s});
        QCOMPARE(f.fixture.state().Stats.slot(SlotNumber(5)).linesShed, quint64(over));
        QCOMPARE(f.fixture.state().Stats.slot(SlotNumber(6)).linesShed, 0u);
        QCOMPARE(f.fixture.state().Stats.slot(SlotNumber(1)).linesRelayed, quint64(share + over));
        QTRY_COMPARE(
            f.fixture.notifier.messages,
            QStringList{u"Slot number 5: 3 relayed lines were dropped: the universe takes them slower "
                        "than the fleet relays them."_s});
    }

    void relaysEmoteWithoutSlashCommand()
    {
        QCOMPARE(RelayedText::make(u"Bob"_s, u"/me waves"_s, true), u"Bob waves"_s);
        QCOMPARE(RelayedText::make(u"Bob"_s, u"/me waves"_s, false), u"Bob:      /me waves"_s);
    }
};

TEVO_TEST_CLASS(RelayFanoutTest)
#include "relayfanouttest.moc"
