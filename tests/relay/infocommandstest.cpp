#include "followstatesetter.h"
#include "replyfixture.h"
#include "testregistry.h"

#include "fleet/fleetlimits.h"
#include "relay/private/infocommands.h"
#include "world/protocolmessages.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A text whose every tail is told apart from the others.
QString numberedText(int length)
{
    // One digit is added per pass, because i % 10 has a single character, so the loop stops at
    // exactly the length asked for: 12 gives "012345678901". Length 0 gives an empty text.
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QString::number(i % 10);
    return text;
}

// Each entry is one whisper, in the order of sending. Positions matter: entries 1 to 5 hold the en
// dash U+2013 and entry 6 a plain hyphen, which helpDashesReachTheWire checks by index.
// Neighbouring literals without a comma between them join into one entry, so a stray comma would
// add a whisper.
const QStringList PublicHelp{
    u"List of commands:"_s,
    u"#who \u2013 Lists all the avatars currently on the network and what bot they are at."_s,
    u"#owner \u2013 Responds with the CitNumber of the owner"_s,
    u"#version \u2013 Responds with the bot's version"_s,
    u"#bots \u2013 Responds with a list of all the bots on the network"_s,
    u"#ppw \u2013 Responds with the CitNumber of the user's privilege"_s,
    u"#whisper_AVATARNAME_MESSAGE - Allows user to whisper directly to another person on the network "
    u"(AVATARNAME is "
    u"case sensitive, and message cannot contain '_')"_s,
};
// Follows the seven public lines when the speaker is the owner, which makes 17 whispers in total.
// These lines use the plain hyphen throughout.
const QStringList OwnerHelp{
    u"List of commands specific to owner only:"_s,
    u"#follow_AVATARNAME - Bot begins to follow AVATARNAME. (If target should teleport, they have 10 seconds "
    u"before "
    u"the bot goes back to its original location.)"_s,
    u"#stop - Bot stops following and stays in the current location it is in"_s,
    u"#mute_AVATARNAME - Adds the target to the Mute List. If on the Mute List, that user's chat will not be "
    u"broadcast and cannot whisper via bot"_s,
    u"#unmute_AVATARNAME - Removes target from the Mute List"_s,
    u"#login_SLOTNUMBER - Allows owner to login bots from in-world"_s,
    u"#logout_SLOTNUMBER - Allows for owner to logout bots from in-world"_s,
    u"#hide - Hides the bot from the network and does not broadcast chat spoken in its range, but broadcasts "
    u"chat "
    u"from other bots"_s,
    u"#unhide - The bot is no longer hidden from the network and all messages will be broadcasted both ways"_s,
    u"#status - The bot will report with number of bots running, people on the network, who it is following, "
    u"if it "
    u"is hidden and who its owner is."_s,
};
} // namespace

// Each reply is composed over a bare fleet state and whispered through the
// hearing slot's control alone: no fleet is built.
class InfoCommandsTest final : public QObject
{
    Q_OBJECT

private slots:
    void help_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("owner") << u"Ann"_s << PublicHelp + OwnerHelp;
        QTest::newRow("someone else") << u"Bob"_s << PublicHelp;
        // Cat has the owner's number 1002, but in slot 4's roster. The reply is made for slot 2,
        // whose roster does not hold Cat, so the number does not count and the public lines alone
        // are expected.
        QTest::newRow("owner's citizen number near another bot") << u"Cat"_s << PublicHelp;
    }
    void help()
    {
        QFETCH(QString, speaker);
        QFETCH(QStringList, lines);
        ReplyFixture f(2);
        // The owner is known by citizen number, not by name: slot 2's details say 1002, and Ann is
        // the one in slot 2's roster with that number. Bob has number 1 and is treated as a
        // stranger.
        f.state->Details.setCell(2, DetailColumn::CitizenNumber, u"1002"_s);
        f.state->slot(2).Roster.insert(u"Ann"_s, 1002, 5);
        f.state->slot(2).Roster.insert(u"Bob"_s, 1, 6);
        f.state->slot(4).Roster.insert(u"Cat"_s, 1002, 7);
        SendHelp(f.reply(42), speaker);
        QCOMPARE(f.whispers(), toSession(42, lines));
        // Comparing the total number of calls rules out anything else being asked of the control
        // besides the expected whispers.
        QCOMPARE(f.control.calls().size(), size_t(lines.size()));
    }

    void helpDashesReachTheWire()
    {
        ReplyFixture f;
        SendHelp(f.reply(3), u"Bob"_s);
        const QStringList texts = f.texts();
        QCOMPARE(texts.size(), 7);
        for (int i = 0; i < texts.size(); ++i) {
            // Index 0 is the heading and index 6 the whisper line; neither holds an en dash.
            const bool dash = i >= 1 && i <= 5;
            QCOMPARE(texts.at(i).contains(QChar(0x2013)), dash);
            // The network control sends the text as JSON in UTF-8.
            const QByteArray line =
                requestLine(u"whisper"_s, 1, {{u"session"_s, 3}, {u"text"_s, texts.at(i)}});
            // These three bytes are U+2013 in UTF-8. The check fails if the JSON writer escapes
            // the character instead of sending it raw, or if the text was damaged by an 8-bit
            // conversion.
            QCOMPARE(line.contains("\xE2\x80\x93"), dash);
            // Parsing the line again shows that the text survives the round trip unchanged,
            // whatever quoting JSON needed.
            QCOMPARE(QJsonDocument::fromJson(line.trimmed()).object().value(u"text"_s).toString(),
                     texts.at(i));
        }
        QVERIFY(texts.at(1).startsWith(u"#who \u2013 Lists"_s));
        QVERIFY(texts.at(6).startsWith(u"#whisper_AVATARNAME_MESSAGE - Allows"_s));
    }

    void status_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("citizen");
        QTest::addColumn<QString>("text");
        QTest::newRow("example")
            << false << false << u"1234"_s
            << u"Ann, currently running 4 bots, with 5 people on the network, currently following "
               u"no one, bot is currently not hidden from the network, my owner is 1234."_s;
        QTest::newRow("following and hidden") << true << true << u"1234"_s
                                              << u"Ann, currently running 4 bots, with 5 people on the "
                                                 u"network, currently following Bob, bot is "
                                                 u"currently hidden from the network, my owner is 1234."_s;
        QTest::newRow("empty citizen number") << false << false << QString()
                                              << u"Ann, currently running 4 bots, with 5 people on the "
                                                 u"network, currently following no one, bot is "
                                                 u"currently not hidden from the network, my owner is ."_s;
    }
    void status()
    {
        QFETCH(bool, following);
        QFETCH(bool, hidden);
        QFETCH(QString, citizen);
        QFETCH(QString, text);
        // Four online slots, one of them hidden: slot 8, or the hearing slot 1
        // itself. Either way three are visible and the running count is 4.
        ReplyFixture f(1);
        FleetState &state = *f.state;
        for (int slot : {1, 2, 6, 8})
            setOnline(state, slot, u"Relay%1"_s.arg(slot), u"Spot"_s);
        state.slot(8).SlotHidden = true;
        if (hidden) {
            state.slot(1).SlotHidden = true;
            state.slot(8).SlotHidden = false;
        }
        state.Details.setCell(1, DetailColumn::CitizenNumber, citizen);
        for (int i = 0; i < 5; ++i)
            state.slot(1).Roster.insert(u"Av%1"_s.arg(i), 1, 100 + i);
        state.slot(2).Roster.insert(u"Elsewhere"_s, 1, 200);
        if (following) {
            FollowStateSetter::follow(state.slot(1).Follow, u"Bob"_s);
        }
        SendStatus(f.reply(9), u"Ann"_s);
        QCOMPARE(f.whispers(), QStringList{u"9:"_s + text});
    }

    void statusNamesNoTargetAfterStop()
    {
        ReplyFixture f;
        FollowStateSetter::follow(f.state->slot(1).Follow, u"Bob"_s, false); // left over, no longer followed
        SendStatus(f.reply(9), u"Ann"_s);
        QVERIFY(f.texts().at(0).contains(u"currently following no one,"_s));
    }

    void statusOfExactly255IsOneWhisper()
    {
        ReplyFixture f;
        f.state->Details.setCell(1, DetailColumn::CitizenNumber, u"7"_s);
        SendStatus(f.reply(1), QString());
        // The length of the reply with an empty speaker is everything except the name. A name of
        // 255 - base characters then brings the whole text to exactly 255, without the test
        // depending on the wording.
        const qsizetype base = f.texts().at(0).size();
        // Without this, texts() would still hold the measuring whisper and the count below would
        // be 2.
        f.control.clearCalls();
        const QString speaker(255 - base, u'x');
        SendStatus(f.reply(1), speaker);
        QCOMPARE(f.texts().size(), 1);
        QCOMPARE(f.texts().at(0).size(), 255);
        f.control.clearCalls();
        // One character more gives 256. The first whisper carries all of it, and the second
        // repeats what lies after the first 255, which is just the closing full stop.
        SendStatus(f.reply(1), speaker + u'x');
        const QStringList texts = f.texts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0).size(), 256);
        QCOMPARE(texts.at(1), u"."_s);
    }

    void botList_data()
    {
        QTest::addColumn<bool>("withBots");
        QTest::addColumn<QString>("text");
        // Three slots are set online and slot 7 is hidden, so two remain. Unlike the status reply,
        // this count leaves hidden bots out. The comma and space after the last bot are part of
        // the expected text.
        QTest::newRow("two visible, one hidden, one offline")
            << true << u"Running 2 bots; Relay1(Plaza), Relay2(Gate), "_s;
        QTest::newRow("none online") << false << u"Running 0 bots; "_s;
    }
    void botList()
    {
        QFETCH(bool, withBots);
        QFETCH(QString, text);
        ReplyFixture f(3);
        FleetState &state = *f.state;
        if (withBots) {
            setOnline(state, 4, u"Relay1"_s, u"Plaza"_s);
            setOnline(state, 7, u"Hidden"_s, u"Cellar"_s);
            setOnline(state, 9, u"Relay2"_s, u"Gate"_s);
            state.slot(7).SlotHidden = true;
            // Slot 12 has its status written in lower case and must not be listed, so the status
            // has to match exactly.
            state.Details.setCell(12, DetailColumn::Status, u"online"_s);
            state.Details.setCell(12, DetailColumn::BotName, u"Lower"_s);
        }
        SendBotList(f.reply(8));
        QCOMPARE(f.whispers(), QStringList{u"8:"_s + text});
    }

    void botListEmptyPlace()
    {
        const auto state = std::make_unique<FleetState>();
        // An empty place keeps its brackets, so the entry has the same shape as the others.
        setOnline(*state, 1, u"Relay1"_s, QString());
        QCOMPARE(BuildBotList(*state), u"Relay1(), "_s);
    }

    void botListOf300IsTwoWhispers()
    {
        ReplyFixture f;
        // The sizes add up to 300: "Running 1 bots; " is 16, the name 140, the place 140, the two
        // brackets 2 and the closing comma and space 2. The second whisper repeats the last 300 -
        // 255 = 45.
        setOnline(*f.state, 1, QString(140, u'N'), QString(140, u'L'));
        SendBotList(f.reply(8));
        const QStringList texts = f.texts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0).size(), 300);
        QCOMPARE(texts.at(1), texts.at(0).right(45));
    }

    // A tail is the length of one whisper. Each whisper carries the whole rest of the text, not a
    // cut piece, and the next starts 255 characters further on: 600 gives 600, 345 and 90. Another
    // one follows only while more than 255 remain, so 255 gives one and 510 gives two, with no
    // empty whisper at the end. An empty text is still sent once.
    void stepped_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("tails");
        QTest::newRow("short") << 10 << QList<int>{10};
        QTest::newRow("255") << 255 << QList<int>{255};
        QTest::newRow("256") << 256 << QList<int>{256, 1};
        QTest::newRow("300") << 300 << QList<int>{300, 45};
        QTest::newRow("510") << 510 << QList<int>{510, 255};
        QTest::newRow("600") << 600 << QList<int>{600, 345, 90};
        QTest::newRow("empty") << 0 << QList<int>{0};
    }
    void stepped()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, tails);
        ReplyFixture f(6);
        const QString text = numberedText(length);
        WhisperStepped(f.reply(17), text);
        QStringList expected;
        for (int tail : tails)
            expected << text.right(tail);
        QCOMPARE(f.whispers(), toSession(17, expected));
    }

    void counts()
    {
        const auto state = std::make_unique<FleetState>();
        state->slot(3).SlotHidden = true; // offline and hidden still counts
        // Using the last slot as well catches a loop that stops one short of SlotCount.
        state->slot(FleetLimits::SlotCount).SlotHidden = true;
        QCOMPARE(CountHiddenSlots(*state), 2);
        // Slot 3 gains two avatars and loses one, and C belongs to slot 4, so the count for slot 3
        // is 1.
        state->slot(3).Roster.insert(u"A"_s, 1, 1);
        state->slot(3).Roster.insert(u"B"_s, 1, 2);
        state->slot(3).Roster.remove(u"A"_s);
        state->slot(4).Roster.insert(u"C"_s, 1, 3);
        QCOMPARE(CountRosterAvatars(*state, SlotNumber(3)), 1);
    }
};

TEVO_TEST_CLASS(InfoCommandsTest)
#include "infocommandstest.moc"
