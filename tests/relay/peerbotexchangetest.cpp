#include "relay/private/peerbotexchange.h"
#include "relay/fleethandlers.h"
#include "relayfixture.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct ExchangeFixture : RelayFixture
{
    ExchangeFixture() { nameBots(); }

    // Gives the records in their stored order as "name/session". A free record shows as "/0".
    QStringList peers(int slot)
    {
        QStringList out;
        for (const PeerRecord &record : fixture.state().slot(slot).Peers.records())
            out << u"%1/%2"_s.arg(record.Name).arg(record.Session);
        return out;
    }

    FleetHandlers network{fixture.fleet->parts()};
};

} // namespace

class PeerBotExchangeTest final : public QObject
{
    Q_OBJECT

private slots:
    void recordsFifteenPeers()
    {
        ExchangeFixture f;
        QVERIFY(!HasPeerBots(f.fixture.state()));
        // The slot has room for fifteen records. Peer 16 is dropped without a word and pushes
        // nobody out.
        for (int i = 1; i <= 16; ++i)
            f.hear(1, 100 + i, u"#AreYouAStandardTeVoPhoneBot?"_s, u"[P%1]"_s.arg(i));
        const QStringList records = f.peers(1);
        QCOMPARE(records.first(), u"[P1]/101"_s);
        QCOMPARE(records.last(), u"[P15]/115"_s);
        QVERIFY(!records.contains(u"[P16]/116"_s));
        QVERIFY(HasPeerBots(f.fixture.state()));
        QVERIFY(f.fixture.world.spoken().isEmpty()); // recorded without an answer
    }

    void peerComingBackTakesLowestFreeRecord()
    {
        ExchangeFixture f;
        AddPeerBot(*f.fixture.fleet, u"[A]"_s, SlotNumber(2), SessionId(1));
        AddPeerBot(*f.fixture.fleet, u"[B]"_s, SlotNumber(2), SessionId(2));
        AddPeerBot(*f.fixture.fleet, u"[C]"_s, SlotNumber(2), SessionId(3));
        f.fixture.raise(2, WorldEvent::AvatarLeft, {{WorldAttribute::AvatarName, u"[B]"_s}});
        AddPeerBot(*f.fixture.fleet, u"[B]"_s, SlotNumber(2), SessionId(9));
        // Asking again keeps the one record, with the session asked from.
        AddPeerBot(*f.fixture.fleet, u"[A]"_s, SlotNumber(2), SessionId(1));
        AddPeerBot(*f.fixture.fleet, u"[C]"_s, SlotNumber(2), SessionId(7));
        QCOMPARE(f.peers(2).mid(0, 4), (QStringList{u"[A]/1"_s, u"[B]/9"_s, u"[C]/7"_s, u"/0"_s}));
    }

    void forwardsWhoToEveryRecordedPeer()
    {
        ExchangeFixture f;
        FleetState &state = f.fixture.state();
        state.slot(4).Roster.insert(u"Ann"_s, 0, 7);
        state.Details.setCell(4, DetailColumn::Status, StatusOnline);
        AddPeerBot(*f.fixture.fleet, u"[P9]"_s, SlotNumber(9), SessionId(33));
        AddPeerBot(*f.fixture.fleet, u"[P2]"_s, SlotNumber(2), SessionId(34));
        AddPeerBot(*f.fixture.fleet, u"[P2b]"_s, SlotNumber(2), SessionId(35));
        state.slot(2).SlotHidden = true; // asked all the same
        f.hear(4, 7, u"#who"_s, u"Ann"_s);
        const QStringList forwarded = f.fixture.world.spoken().filter(u"#w_"_s);
        QCOMPARE(forwarded,
                 (QStringList{u"2:Whisper:34:#w_Ann"_s, u"2:Whisper:35:#w_Ann"_s, u"9:Whisper:33:#w_Ann"_s}));
        // The fleet's own reports go first.
        const QStringList spoken = f.fixture.world.spoken();
        QVERIFY(spoken.first().startsWith(u"4:Whisper:7:"_s) && !spoken.first().contains(u"#w_"_s));
    }

    void forwardsNothingWithoutPeers()
    {
        ExchangeFixture f;
        ForwardWhoToPeers(*f.fixture.fleet, *f.fixture.fleet, u"Ann"_s);
        QVERIFY(f.fixture.world.spoken().isEmpty());
    }
};

TEVO_TEST_CLASS(PeerBotExchangeTest)
#include "peerbotexchangetest.moc"
