/*
 * Checks the texts of relayed whispers and of who reports, and which slot and session they are
 * sent through. The relay tests run on a whole fleet and compare the whispers it spoke, while the
 * who tests use a bare fleet state and the hearing slot's control. Both kinds of message share one
 * splitting rule, covered by the two chain tests: a text over 255 characters is followed by
 * whispers that repeat its prefix and carry on with the rest, provided the prefix leaves room for
 * at least 50 characters.
 */
#include "fleetfixture.h"
#include "replyfixture.h"
#include "testregistry.h"

#include "avatars/whisperandwho.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Letters run from a to z and start over, so a tail cut one character too early or too late
// differs from the expected text. A length of 0 or less gives an empty string.
QString numberedText(qsizetype length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

} // namespace

class WhisperAndWhoTest final : public QObject
{
    Q_OBJECT

private slots:
    void relay_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("senderMuted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("whispers");
        const QString hello = u"hello"_s;
        // Tom stands near the bots of slots 4 and 9; the lower slot delivers, and it does so once.
        QTest::newRow("first slot that sees the target")
            << u"Ann"_s << u"Tom"_s << false << hello
            << QStringList{whisperLine(4, 40, u"Ann:       hello"_s)};
        QTest::newRow("target near the same bot") << u"Ann"_s << u"Sue"_s << false << hello
                                                  << QStringList{whisperLine(2, 21, u"Ann:       hello"_s)};
        // Names are matched by exact case. The failure goes back to the sender, session 20,
        // through slot 2 where the whisper was heard.
        QTest::newRow("letter case differs")
            << u"Ann"_s << u"tom"_s << false << hello
            << QStringList{whisperLine(2, 20, u"Failure. Unable to locate tom"_s)};
        // The mute is checked before the target is looked up: an absent target gets the same
        // refusal as a present one, not the "Unable to locate" reply.
        QTest::newRow("muted sender, absent target")
            << u"Ann"_s << u"Nobody"_s << true << hello
            << QStringList{whisperLine(
                   2, 20, u"Sorry, but you have been muted from the network and cannot send whispers."_s)};
        QTest::newRow("muted sender, present target")
            << u"Ann"_s << u"Tom"_s << true << hello
            << QStringList{whisperLine(
                   2, 20, u"Sorry, but you have been muted from the network and cannot send whispers."_s)};
        const QString message = numberedText(250);
        // The prefix "Ann:       " takes 11 characters, which leaves 244 of 255 for the message,
        // so the second whisper carries the last 250 - 244 = 6.
        QTest::newRow("continuation to the same avatar")
            << u"Ann"_s << u"Tom"_s << false << message
            << QStringList{whisperLine(4, 40, u"Ann:       "_s + message),
                           whisperLine(4, 40, u"Ann:       "_s + message.right(6))};
    }
    void relay()
    {
        QFETCH(QString, sender);
        QFETCH(QString, target);
        QFETCH(bool, senderMuted);
        QFETCH(QString, message);
        QFETCH(QStringList, whispers);
        FleetFixture fixture;
        // Roster entries are name, citizen number and session. Ann's session 20 must agree with
        // the SessionId given to RelayWhisper below.
        fixture.state().slot(2).Roster.insert(u"Ann"_s, 1, 20);
        fixture.state().slot(2).Roster.insert(u"Sue"_s, 1, 21);
        fixture.state().slot(4).Roster.insert(u"Tom"_s, 1, 40);
        fixture.state().slot(9).Roster.insert(u"Tom"_s, 1, 90);
        if (senderMuted)
            fixture.state().Mutes.add(sender);
        RelayWhisper(*fixture.fleet, *fixture.fleet, fixture.fleet->stats(), SessionId(20), SlotNumber(2),
                     sender, target, message);
        QCOMPARE(fixture.world.spoken(), whispers);
    }

    // The continuation chain: each whisper carries the sender's name, the
    // separator and a tail of the message. A name that leaves room for fewer
    // than 50 characters of the message ends the chain after the first
    // whisper.
    void relayChain_data()
    {
        QTest::addColumn<int>("senderLength");
        QTest::addColumn<int>("messageLength");
        // The message characters each whisper carries, the first one included. A whisper is
        // composed with everything still unsent, even past 255; the next one starts after the part
        // that fitted.
        QTest::addColumn<QList<int>>("tails");
        QTest::newRow("261 characters") << 3 << 250 << QList<int>{250, 6};
        QTest::newRow("exactly 255") << 3 << 244 << QList<int>{244};
        // A name of 10 plus the separator's 8 leaves room for 237 characters: 600 - 237 = 363,
        // then 363 - 237 = 126, which fits.
        QTest::newRow("three whispers") << 10 << 600 << QList<int>{600, 363, 126};
        // 197 + 8 = 205 leaves exactly 50, the least that continues: 160, 110, 60, 10. One more
        // character in the name leaves 49, and the remaining 111 characters are not sent on.
        QTest::newRow("room for 50 goes on") << 197 << 160 << QList<int>{160, 110, 60, 10};
        QTest::newRow("room for 49 ends at once") << 198 << 160 << QList<int>{160};
        QTest::newRow("name of 246 ends at once") << 246 << 5 << QList<int>{5};
        // Here the prefix alone fills all 255 characters, and in the next row it exceeds them. The
        // chain has to stop although no progress per whisper is possible.
        QTest::newRow("name of 247 ends at once") << 247 << 100 << QList<int>{100};
        QTest::newRow("name of 400 ends at once") << 400 << 10 << QList<int>{10};
    }
    void relayChain()
    {
        QFETCH(int, senderLength);
        QFETCH(int, messageLength);
        QFETCH(QList<int>, tails);
        const QString sender(senderLength, u'S');
        const QString message = numberedText(messageLength);
        QStringList expected;
        for (int tail : tails)
            expected << sender + u":       "_s + message.right(tail);
        QCOMPARE(RelayedWhisperTexts(sender, message), expected);
    }

    // The who replies are composed over a bare fleet state and whispered
    // through the hearing slot's control alone.
    void whoReports()
    {
        ReplyFixture f(5);
        FleetState &state = *f.state;
        setOnline(state, 1, u"Relay1"_s, u"Plaza"_s);
        setOnline(state, 3, u"Hidden"_s, u"Cellar"_s);
        // Slot 5 hears the request and is online, but its roster is empty, so it adds no report.
        setOnline(state, 5, u"Quiet"_s, u"Nowhere"_s);
        setOnline(state, 7, u"Relay7"_s, QString());
        state.Details.setCell(8, DetailColumn::BotName, u"Offline"_s);
        state.Details.setCell(8, DetailColumn::Status, StatusOffline);
        AvatarRoster &roster = state.slot(1).Roster;
        roster.insert(u"Ann"_s, 1, 1);
        roster.insert(u"Gone"_s, 1, 2);
        roster.insert(u"Bob"_s, 1, 3);
        roster.remove(u"Gone"_s);
        roster.insert(u"Cy"_s, 1, 4); // takes the freed row 2
        state.slot(3).Roster.insert(u"Dee"_s, 1, 5);
        // Hidden slots are left out even when online with somebody in sight; Dee must not appear
        // in either reply.
        state.slot(3).SlotHidden = true;
        state.slot(7).Roster.insert(u"Ann"_s, 1, 6);
        // Eve is in the roster of a slot that is offline, so she must not be reported.
        state.slot(8).Roster.insert(u"Eve"_s, 1, 7);

        SendWhoList(f.reply(30), false, QString());
        // Names follow row order, not order of arrival, which puts Cy before Bob. Ann is listed by
        // both slots that see her, and a slot without a world name still reports, with empty
        // parentheses.
        QCOMPARE(f.whispers(), toSession(30, {u"At Relay1(Plaza), I see: Ann, Cy, Bob, "_s,
                                              u"At Relay7(), I see: Ann, "_s}));

        // Without this the second comparison would also see the whispers of the first reply.
        f.control.clearCalls();
        // For a peer's request each report is prefixed with "#whisper_Zed_", while the whispers
        // still go to the asking session, 30.
        SendWhoList(f.reply(30), true, u"Zed"_s);
        QCOMPARE(f.whispers(), toSession(30, {u"#whisper_Zed_At Relay1(Plaza), I see: Ann, Cy, Bob, "_s,
                                              u"#whisper_Zed_At Relay7(), I see: Ann, "_s}));
    }

    void whoNobodySeen()
    {
        ReplyFixture f;
        setOnline(*f.state, 1, u"Relay1"_s, u"Plaza"_s);
        SendWhoList(f.reply(30), false, QString());
        // With nobody in sight the request stays unanswered; no report with an empty list is sent.
        QCOMPARE(f.whispers(), QStringList());
    }

    // "At R(P), I see: " + one name + ", ", made to the given length without
    // the prefix; tails are what each continuation carries of that report.
    void whoChain_data()
    {
        QTest::addColumn<bool>("peerReply");
        QTest::addColumn<int>("requestedLength");
        QTest::addColumn<int>("reportLength");
        // Unlike in relayChain_data, the first whisper is not counted here, so an empty list means
        // that the report goes out once.
        QTest::addColumn<QList<int>>("tails");
        QTest::newRow("300") << false << 0 << 300 << QList<int>{45};
        QTest::newRow("600") << false << 0 << 600 << QList<int>{345, 90};
        QTest::newRow("255") << false << 0 << 255 << QList<int>{};
        // "#whisper_rrr_" is 13 characters, which leaves 242 per whisper: 287 - 242 = 45.
        QTest::newRow("peer, 300 with prefix") << true << 3 << 287 << QList<int>{45};
        QTest::newRow("peer, prefix of 255 ends at once") << true << 245 << 100 << QList<int>{};
        QTest::newRow("peer, prefix of 254 ends at once") << true << 244 << 20 << QList<int>{};
        // The prefix is 10 + 195 = 205 characters and leaves 50, so 120 goes on with 70 and then
        // 20. A prefix of 206 leaves 49 and ends the chain.
        QTest::newRow("peer, room for 50 goes on") << true << 195 << 120 << QList<int>{70, 20};
        QTest::newRow("peer, room for 49 ends at once") << true << 196 << 120 << QList<int>{};
    }
    void whoChain()
    {
        QFETCH(bool, peerReply);
        QFETCH(int, requestedLength);
        QFETCH(int, reportLength);
        QFETCH(QList<int>, tails);
        ReplyFixture f(2);
        setOnline(*f.state, 2, u"R"_s, u"P"_s);
        const QString name = numberedText(reportLength - 18);
        f.state->slot(2).Roster.insert(name, 1, 1);
        const QString requested(requestedLength, u'r');
        const QString prefix = peerReply ? u"#whisper_"_s + requested + u"_"_s : QString();
        const QString report = u"At R(P), I see: "_s + name + u", "_s;
        // Guards the 18 above: if the wording changed, the lengths in the table would no longer
        // test the limits they name.
        QCOMPARE(report.size(), reportLength);

        SendWhoList(f.reply(30), peerReply, requested);
        QStringList expected{prefix + report};
        for (int tail : tails)
            expected << prefix + report.right(tail);
        QCOMPARE(f.whispers(), toSession(30, expected));
    }
};

TEVO_TEST_CLASS(WhisperAndWhoTest)
#include "whisperandwhotest.moc"
