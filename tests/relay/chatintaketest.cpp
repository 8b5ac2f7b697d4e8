#include "fleet/fleetlimits.h"
#include "relay/fleethandlers.h"
#include "relayfixture.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Slot 2 hears; slot 5 sees Ann (session 5). Every slot has a bot name, so
// no speaker counts as one of the fleet's own unless named so.
struct IntakeFixture : RelayFixture
{
    // Two of the 50 slots see Ann, so a single relayed line of hers is said 48 times.
    IntakeFixture()
    {
        nameBots();
        fixture.state().slot(2).Roster.insert(u"Ann"_s, 0, 5);
        fixture.state().slot(5).Roster.insert(u"Ann"_s, 0, 5);
    }

    // The distinct texts said by the fan-out, in order (each once).
    QStringList said() const
    {
        // Only neighbouring repeats collapse. This works because all slots say one text before the
        // next begins; a text that returned after another would be listed again.
        QStringList out;
        for (const WorldCall &call : fixture.world.journal.callsOf(WorldOperation::Say)) {
            const QString text = call.arguments.at(0).toString();
            if (out.isEmpty() || out.last() != text)
                out << text;
        }
        return out;
    }
    // Entries read slot, Whisper, session, text, so "2:Whisper:5:..." is slot 2 whispering to
    // session 5.
    QStringList whispers() const { return fixture.world.spoken().filter(u":Whisper:"_s); }
    int sayCount() const { return int(fixture.world.journal.callsOf(WorldOperation::Say).size()); }

    FleetHandlers network{fixture.fleet->parts()};
};

} // namespace

class ChatIntakeTest final : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this first and then repeats the test of the same name once per row. The phrases
    // match exactly: "Got Tevo?" is listed, "got Tevo?" is not.
    void answersTriggerPhrases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("trigger");
        for (const char *phrase : {"Got TeVo?", "got TeVo?", "Got tevo?", "got tevo?", "got tevo", "Got TeVo",
                                   "got TeVo", "Got tevo", "Got Tevo?", "Got Tevo"})
            QTest::newRow(phrase) << QString::fromLatin1(phrase) << true;
        QTest::newRow("capitals") << u"GOT TEVO?"_s << false;
        QTest::newRow("mixed case not listed") << u"got Tevo?"_s << false;
        QTest::newRow("trailing space") << u"Got TeVo? "_s << false;
        QTest::newRow("leading space") << u" got tevo"_s << false;
        QTest::newRow("more words") << u"Got TeVo? yes"_s << false;
    }
    void answersTriggerPhrases()
    {
        QFETCH(QString, text);
        QFETCH(bool, trigger);
        IntakeFixture f;
        f.hear(2, 5, text, u"Ann"_s);
        QCOMPARE(f.whispers(), trigger ? QStringList{u"2:Whisper:5:What's it to you? >_<"_s} : QStringList());
        // Relayed all the same, by the 48 slots that do not see Ann.
        QCOMPARE(f.said(), QStringList{u"Ann:      "_s + text});
        QCOMPARE(f.sayCount(), 48);
    }

    void answersTriggerBeforeEveryFilter_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("own bot") << u"[Bot7]"_s << false;
        QTest::newRow("muted") << u"Mo"_s << false;
        QTest::newRow("hidden slot") << u"Ann"_s << true;
    }
    // The answer comes before the own-bot, mute and hidden checks, so each of these speakers gets
    // the whisper while nothing is relayed.
    void answersTriggerBeforeEveryFilter()
    {
        QFETCH(QString, speaker);
        QFETCH(bool, hidden);
        IntakeFixture f;
        f.fixture.state().Mutes.add(u"Mo"_s);
        f.fixture.state().slot(2).SlotHidden = hidden;
        f.hear(2, 9, u"got tevo"_s, speaker);
        QCOMPARE(f.whispers(), QStringList{u"2:Whisper:9:What's it to you? >_<"_s});
        QCOMPARE(f.sayCount(), 0);
    }

    void relaysOrHandsOn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("relayed"); // "" for a command line
        QTest::newRow("command") << u"#who"_s << QString();
        QTest::newRow("hash space") << u"# who"_s << QString();
        QTest::newRow("hash alone") << u"#"_s << QString();
        QTest::newRow("space before hash") << u" #who"_s << u"Ann:       #who"_s;
        QTest::newRow("emote") << u"/me waves"_s << u"Ann waves"_s;
        QTest::newRow("no space after me") << u"/mewaves"_s << u"Ann:      /mewaves"_s;
        QTest::newRow("capital Me") << u"/Me waves"_s << u"Ann:      /Me waves"_s;
        QTest::newRow("empty") << QString() << u"Ann:      "_s;
    }
    void relaysOrHandsOn()
    {
        QFETCH(QString, text);
        QFETCH(QString, relayed);
        IntakeFixture f;
        f.fixture.fleet->panel().optLog_Click();
        f.fixture.fleet->panel().chkLogMain_Click(true);
        f.hear(2, 5, text, u"Ann"_s);
        QCOMPARE(f.said(), relayed.isEmpty() ? QStringList() : QStringList{relayed});
        QCOMPARE(QFile::exists(f.fixture.fleet->dataPath(u"Logs/CompiledLog.txt"_s)), !relayed.isEmpty());
    }

    void dropsOwnBotsLines()
    {
        IntakeFixture f;
        f.hear(2, 8, u"Ann:      hello"_s, u"[Bot9]"_s);
        QCOMPARE(f.sayCount(), 0);
        // A bot's name in another case is no own bot.
        f.hear(2, 8, u"hi"_s, u"[bot9]"_s);
        QCOMPARE(f.said(), QStringList{u"[bot9]:      hi"_s});
    }

    // The own bots' lines are set aside as they are read, before decoding;
    // only those the intake would drop with nothing done, so whatever
    // such a line makes happen still happens.
    void screensOnlyLinesDroppedUnread_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("screened");
        QTest::addColumn<QStringList>("effects"); // whispers, then the relayed texts
        QTest::newRow("own bot's relayed line")
            << u"[Bot9]"_s << u"Ann:      hello"_s << true << QStringList();
        QTest::newRow("own bot's emote") << u"[Bot9]"_s << u"Ann waves"_s << true << QStringList();
        QTest::newRow("own bot's trigger phrase")
            << u"[Bot9]"_s << u"got tevo"_s << false << QStringList{u"12:Whisper:12:What's it to you? >_<"_s};
        QTest::newRow("own bot's command") << u"[Bot9]"_s << u"#zzz"_s << false << QStringList();
        QTest::newRow("mark before the text") << u"[Bot9]"_s << u"\ufeff#who"_s << false << QStringList();
        QTest::newRow("a peer sharing an own bot's name")
            << u"[Bot3]"_s << u"Zed: hi"_s << false << QStringList{u"Zed:       hi"_s};
        QTest::newRow("another bot") << u"[Other]"_s << u"hi"_s << false
                                     << QStringList{u"[Other]:      hi"_s};
        QTest::newRow("a person") << u"Ann"_s << u"hi"_s << false << QStringList{u"Ann:      hi"_s};
    }
    void screensOnlyLinesDroppedUnread()
    {
        QFETCH(QString, speaker);
        QFETCH(QString, text);
        QFETCH(bool, screened);
        QFETCH(QStringList, effects);
        IntakeFixture f;
        f.fixture.state().slot(12).Peers.add(u"[Bot3]"_s, 12);
        f.hear(12, 12, text, speaker);
        QCOMPARE(f.fixture.sdk(12).screenedCount(), screened ? 1 : 0);
        QCOMPARE(f.whispers() + f.said(), effects);
    }

    void splitsNamedText_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("relayed"); // "" when nothing happens
        // The text starts two characters after the first colon, whatever stands between. In
        // "Ann:hello" the colon is at index 3, so the text begins at index 5 and reads "ello".
        QTest::newRow("name colon space") << u"Ann: hello"_s << u"Ann:      hello"_s;
        QTest::newRow("no space") << u"Ann:hello"_s << u"Ann:      ello"_s;
        QTest::newRow("nothing after") << u"Ann: "_s << u"Ann:      "_s;
        QTest::newRow("colon last") << u"Ann:"_s << u"Ann:      "_s;
        QTest::newRow("second colon kept") << u"Ann: a:b"_s << u"Ann:      a:b"_s;
        QTest::newRow("no colon") << u"Ann hello"_s << QString();
    }
    void splitsNamedText()
    {
        QFETCH(QString, named);
        QFETCH(QString, relayed);
        IntakeFixture f;
        f.named(7, named);
        QCOMPARE(f.said(), relayed.isEmpty() ? QStringList() : QStringList{relayed});
        // Ann's session comes from the lowest slot that sees her, so slots 2
        // and 5 are skipped although slot 7 heard it.
        QCOMPARE(f.sayCount(), relayed.isEmpty() ? 0 : 48);
    }

    void namedTextFromAfarHasSessionZero()
    {
        IntakeFixture f;
        // A name in no roster gets session 0. Skipping goes by session, not by name, so Zed's slot
        // is left out for a line from Nobody.
        f.fixture.state().slot(9).Roster.insert(u"Zed"_s, 0, 0);
        f.named(7, u"Nobody: got tevo"_s);
        QCOMPARE(f.whispers(), QStringList{u"7:Whisper:0:What's it to you? >_<"_s});
        // Slot 9 holds session 0 and is skipped.
        QCOMPARE(f.sayCount(), FleetLimits::SlotCount - 1);
    }

    // The speaker's name has 10 characters. An emote is judged as relayed
    // ("Speaker10x" and the text without "/me"), and its tail goes on as
    // the name and a space before the last characters.
    void continuesLongLines_data()
    {
        QTest::addColumn<bool>("emote");
        QTest::addColumn<int>("textLength"); // after "/me " for an emote
        QTest::addColumn<QString>("tail");   // "" for one call only
        // The limit is 255 characters with the lead counted. Speech has a lead of 10 + 1 + 6 = 17,
        // so 238 characters just fit; an emote's lead is 11, so 244 fit.
        QTest::newRow("255") << false << 238 << QString();
        QTest::newRow("256") << false << 239 << u"8"_s;
        QTest::newRow("257") << false << 240 << u"89"_s;
        QTest::newRow("emote of 255 as relayed") << true << 244 << QString();
        QTest::newRow("emote of 256 as relayed") << true << 245 << u"4"_s;
        QTest::newRow("emote of 300 as relayed")
            << true << 289 << u"456789012345678901234567890123456789012345678"_s;
    }
    void continuesLongLines()
    {
        QFETCH(bool, emote);
        QFETCH(int, textLength);
        QFETCH(QString, tail);
        IntakeFixture f;
        f.fixture.state().slot(2).Roster.insert(u"Speaker10x"_s, 0, 40);
        QString text;
        // Each position holds its index modulo 10, so a tail shows where the cut fell: "8" is
        // index 238.
        for (int i = 0; i < textLength; ++i)
            text += QChar(u'0' + i % 10);
        const QString lead = emote ? u"Speaker10x "_s : u"Speaker10x:      "_s;
        f.hear(2, 40, emote ? u"/me "_s + text : text, u"Speaker10x"_s);
        // The first call carries the whole line even past the limit; the second repeats only what
        // lies beyond it.
        QStringList expected{lead + text};
        if (!tail.isEmpty())
            expected << lead + tail;
        QCOMPARE(f.said(), expected);
        // Only slot 2 sees this speaker, so 49 slots say each text, 98 calls when there is a tail.
        QCOMPARE(f.sayCount(), (FleetLimits::SlotCount - 1) * int(expected.size()));
    }

    void reattributesRecordedPeersLines_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<qint32>("session");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("relayed");
        // Everything after the colon is kept, unlike with named text. The six spaces already there
        // follow the six of the new lead, which makes twelve.
        QTest::newRow("recorded") << 5 << 12 << u"Carol:      hi"_s << u"Carol:            hi"_s;
        // Peers are recorded per slot, so the same session heard at slot 6 keeps the peer's name.
        QTest::newRow("not recorded there")
            << 6 << 12 << u"Carol:      hi"_s << u"[Peer]:      Carol:      hi"_s;
        QTest::newRow("other session") << 5 << 13 << u"Carol:      hi"_s << u"[Peer]:      Carol:      hi"_s;
        // A peer's relayed emote has no name in it: kept under the peer's name.
        QTest::newRow("no colon") << 5 << 12 << u"Carol waves"_s << u"[Peer]:      Carol waves"_s;
        // The emote flag is the peer's line's, not the credited text's.
        QTest::newRow("emote flag stays") << 5 << 12 << u"Bob: /me waves"_s << u"Bob:       /me waves"_s;
    }
    void reattributesRecordedPeersLines()
    {
        QFETCH(int, slot);
        QFETCH(qint32, session);
        QFETCH(QString, text);
        QFETCH(QString, relayed);
        IntakeFixture f;
        f.fixture.state().slot(5).Peers.add(u"[Peer]"_s, 12);
        f.hear(slot, session, text, u"[Peer]"_s);
        QCOMPARE(f.said(), QStringList{relayed});
    }

    // Another fleet's bot relays an emote as its speaker's name and the
    // rest: a copy of one a bot of this fleet heard itself, by a person it
    // sees in the same universe, is not relayed again, whichever slot the
    // pump raises first. Slot 2 hears [Other]; slot 5 sees Ann, slot 7
    // "Ann Lee" and slot 9, in another universe unless told otherwise, Zoe.
    void dropsCopiesOfEmotesItHeard_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sameUniverse");
        QTest::addColumn<QString>("relayed"); // "" when dropped
        const QString other = u"[Other]"_s;
        QTest::newRow("of someone seen") << other << u"Ann waves"_s << false << QString();
        QTest::newRow("an empty emote") << other << u"Ann "_s << false << QString();
        QTest::newRow("a name with a space") << other << u"Ann Lee waves"_s << false << QString();
        QTest::newRow("a longer name")
            << other << u"Annie waves"_s << false << u"[Other]:      Annie waves"_s;
        QTest::newRow("a name further in") << other << u"Hi Ann"_s << false << u"[Other]:      Hi Ann"_s;
        QTest::newRow("seen in another universe")
            << other << u"Zoe waves"_s << false << u"[Other]:      Zoe waves"_s;
        QTest::newRow("seen in this universe") << other << u"Zoe waves"_s << true << QString();
        // A chained line names its speaker before the colon: its text is no
        // emote, whatever name it begins with.
        QTest::newRow("the text of a chained line")
            << other << u"Carl:      Ann is here"_s << false << u"[Other]:      Carl:      Ann is here"_s;
        QTest::newRow("a person, not a bot")
            << u"Bob"_s << u"Ann waves"_s << false << u"Bob:      Ann waves"_s;
    }
    void dropsCopiesOfEmotesItHeard()
    {
        QFETCH(QString, speaker);
        QFETCH(QString, text);
        QFETCH(bool, sameUniverse);
        QFETCH(QString, relayed);
        IntakeFixture f;
        FleetState &state = f.fixture.state();
        state.slot(7).Roster.insert(u"Ann Lee"_s, 0, 6);
        state.slot(9).Roster.insert(u"Zoe"_s, 0, 7);
        state.slot(2).UniverseIdentity = u"127.0.0.1:6670"_s;
        state.slot(9).UniverseIdentity = sameUniverse ? u"127.0.0.1:6670"_s : u"127.0.0.1:6671"_s;
        f.hear(2, 30, text, speaker);
        QCOMPARE(f.said(), relayed.isEmpty() ? QStringList() : QStringList{relayed});
    }

    // The own-bot check also covers the credited name. "[Peer]" is no own bot but "[Bot3]" is, so
    // a fleet line echoed back by a peer is not relayed again.
    void reattributedOwnBotIsDropped()
    {
        IntakeFixture f;
        f.fixture.state().slot(5).Peers.add(u"[Peer]"_s, 12);
        f.hear(5, 12, u"[Bot3]:      echo"_s, u"[Peer]"_s);
        QCOMPARE(f.sayCount(), 0);
    }
};

TEVO_TEST_CLASS(ChatIntakeTest)
#include "chatintaketest.moc"
