#include "followstatesetter.h"
#include "relayfixture.h"
#include "testregistry.h"

#include "avatars/following.h"
#include "relay/commanddispatcher.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Slot 3's bot (citizen 1003) sees its owner Ann and Bob; slot 5's bot sees
// Cat, who holds slot 3's citizen number but does not stand near slot 3.
constexpr int Hearing = 3;

struct DispatchFixture : CommandFixture
{
    DispatchFixture()
    {
        fixture.fillSlot(Hearing);
        fixture.fillSlot(5);
        // Both slots are marked online so that they count as running; replies such as "Running 2
        // bots" depend on it.
        fixture.state().Details.setCell(Hearing, DetailColumn::Status, StatusOnline);
        fixture.state().Details.setCell(5, DetailColumn::Status, StatusOnline);
        // The values are name, citizen number and session. Ann's 1003 equals the number in slot
        // 3's citizen box, which makes her the owner there; Bob's 77 does not.
        fixture.state().slot(Hearing).Roster.insert(u"Ann"_s, 1003, 11);
        fixture.state().slot(Hearing).Roster.insert(u"Bob"_s, 77, 12);
        // Cat has the owner's number but is listed only at slot 5, so a check that searched all
        // rosters would wrongly obey her at slot 3.
        fixture.state().slot(5).Roster.insert(u"Cat"_s, 1003, 13);
    }

    static qint32 sessionOf(const QString &speaker)
    {
        static const QHash<QString, qint32> sessions{{u"Ann"_s, 11}, {u"Bob"_s, 12}, {u"Cat"_s, 13}};
        // Unlisted speakers get session 99, so a reply to a stranger can still be checked. The
        // lookup is case-sensitive: "ann" is a stranger too.
        return sessions.value(speaker, 99);
    }

    void say(const QString &speaker, const QString &text)
    {
        dispatcher.dispatch(SessionId(sessionOf(speaker)), text, speaker, SlotNumber(Hearing));
    }

    // What a command could change, in one comparable text.
    QString snapshot()
    {
        const FleetState &state = fixture.state();
        QStringList parts;
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            const SlotState &s = state.slot(slot);
            parts << u"%1:%2:%3:%4:%5:%6"_s.arg(slot)
                         .arg(state.Details.cell(slot, DetailColumn::Status))
                         .arg(s.Follow.active())
                         .arg(s.Follow.target())
                         .arg(s.SlotHidden)
                         .arg(s.Roster.count());
        }
        for (int k = 1; k <= MuteList::Capacity; ++k)
            parts << state.Mutes.entry(k);
        parts << QString::number(state.CurrentSlot) << QString::number(fixture.world.journal.calls.size());
        return parts.join(u'|');
    }
};

} // namespace

class DispatcherTest final : public QObject
{
    Q_OBJECT

private slots:
    // Owner commands from anyone but the owner near this bot, commands
    // missing their argument, and words that are no commands: no reply and
    // no change at all.
    void ignored_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("text");
        const QStringList ownerCommands{u"#follow_Bob"_s, u"#stop"_s,     u"#mute_Bob"_s, u"#unmute_Bob"_s,
                                        u"#login_5"_s,    u"#logout_5"_s, u"#hide"_s,     u"#unhide"_s,
                                        u"#status"_s,     u"#mute_me"_s,  u"#logout_3"_s};
        for (const QString &command : ownerCommands) {
            QTest::addRow("non-owner %s", qPrintable(command)) << u"Bob"_s << command;
            QTest::addRow("owner near another bot %s", qPrintable(command)) << u"Cat"_s << command;
            QTest::addRow("owner in other letter case %s", qPrintable(command)) << u"ann"_s << command;
        }
        const QStringList incomplete{u"#follow"_s,      u"#follow_"_s,      u"#mute_"_s,
                                     u"#unmute"_s,      u"#login"_s,        u"#logout_"_s,
                                     u"#whisper_Bob"_s, u"#whisper_Bob_"_s, u"#whisper__hi"_s};
        for (const QString &command : incomplete)
            QTest::addRow("owner %s", qPrintable(command)) << u"Ann"_s << command;
        const QStringList unknown{u"#"_s,    u"#_x"_s,  u"#Help"_s,  u"# who"_s,
                                  u"#Who"_s, u"#WHO"_s, u"#hello"_s, u"#stop!"_s};
        for (const QString &command : unknown)
            QTest::addRow("unknown %s", qPrintable(command)) << u"Ann"_s << command;
        QTest::newRow("peer question without bracket") << u"Bob"_s << u"#AreYouAStandardTeVoPhoneBot?"_s;
        QTest::newRow("peer question, bracket not closed") << u"[Bob"_s << u"#AreYouAStandardTeVoPhoneBot?"_s;
        QTest::newRow("peer question, brackets alone") << u"[]"_s << u"#AreYouAStandardTeVoPhoneBot?"_s;
    }
    void ignored()
    {
        QFETCH(QString, speaker);
        QFETCH(QString, text);
        DispatchFixture f;
        FollowStateSetter::follow(f.fixture.state().slot(Hearing).Follow, u"Bob"_s);
        f.fixture.state().Mutes.add(u"Bob"_s);
        const QString before = f.snapshot();
        f.say(speaker, text);
        QCOMPARE(f.fixture.world.spoken(), QStringList());
        QCOMPARE(f.snapshot(), before);
        QVERIFY(!f.fixture.state().slot(Hearing).Peers.any());
    }

    void replies_data()
    {
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("whispers");
        // Shortens the common case of slot 3 whispering to Ann's session 11.
        const auto ann = [](const QString &text) { return whisperLine(Hearing, 11, text); };
        // Anyone may ask this, not just the owner; the number comes from the slot's citizen box.
        QTest::newRow("owner") << u"Bob"_s << QStringList{u"#owner"_s}
                               << QStringList{whisperLine(3, 12, u"My owner is 1003"_s)};
        // Surplus arguments are ignored, and Zed, who is in no roster, is still answered at
        // session 99.
        QTest::newRow("owner with argument") << u"Zed"_s << QStringList{u"#owner_x_y"_s}
                                             << QStringList{whisperLine(3, 99, u"My owner is 1003"_s)};
        QTest::newRow("version")
            << u"Bob"_s << QStringList{u"#version"_s}
            << QStringList{whisperLine(
                   3, 12, u"I am an TeVo PhoneBot, version 2.5.1. Made by the TeVo PhoneBot project."_s)};
        QTest::newRow("bots") << u"Bob"_s << QStringList{u"#bots"_s}
                              << QStringList{
                                     whisperLine(3, 12, u"Running 2 bots; Bot3(Place3), Bot5(Place5), "_s)};
        QTest::newRow("status") << u"Ann"_s << QStringList{u"#status"_s}
                                << QStringList{
                                       ann(u"Ann, currently running 2 bots, with 2 people on the network, "
                                           u"currently following no one, bot is currently not hidden "
                                           u"from the network, my owner is 1003."_s)};
        // The reply is the speaker's own citizen number as found in the hearing bot's roster.
        QTest::newRow("ppw") << u"Bob"_s << QStringList{u"#ppw"_s}
                             << QStringList{whisperLine(3, 12, u"77"_s)};
        // Cat is listed at slot 5 only, so slot 3 does not find her and answers 0.
        QTest::newRow("ppw not in view")
            << u"Cat"_s << QStringList{u"#ppw"_s} << QStringList{whisperLine(3, 13, u"0"_s)};
        QTest::newRow("hide twice") << u"Ann"_s << QStringList{u"#hide"_s, u"#hide"_s}
                                    << QStringList{ann(u"Bot hidden from network"_s),
                                                   ann(u"Failure. Bot is already hidden from network"_s)};
        QTest::newRow("unhide not hidden")
            << u"Ann"_s << QStringList{u"#unhide"_s}
            << QStringList{ann(u"Failure. Bot was never hidden from network"_s)};
        QTest::newRow("hide then unhide")
            << u"Ann"_s << QStringList{u"#hide"_s, u"#unhide"_s, u"#unhide"_s}
            << QStringList{ann(u"Bot hidden from network"_s), ann(u"Bot no longer hidden from network"_s),
                           ann(u"Failure. Bot was never hidden from network"_s)};
        // Stopping with nothing to stop is still confirmed. The name is empty, so the reply ends
        // in a space.
        QTest::newRow("stop without target")
            << u"Ann"_s << QStringList{u"#stop"_s} << QStringList{ann(u"No longer following "_s)};
        // The first stop names Bob and clears the target, which is why the second one names
        // nobody.
        QTest::newRow("follow then stop twice")
            << u"Ann"_s << QStringList{u"#follow_Bob"_s, u"#stop"_s, u"#stop"_s}
            << QStringList{ann(u"Following Bob"_s), ann(u"No longer following Bob"_s),
                           ann(u"No longer following "_s)};
        // "me" is replaced by the speaker's name before the target is used.
        QTest::newRow("follow me") << u"Ann"_s << QStringList{u"#follow_me"_s}
                                   << QStringList{ann(u"Following Ann"_s)};
        // "Doe" is split off as a second argument and plays no part, so the name muted is "John".
        QTest::newRow("mute takes the first name")
            << u"Ann"_s << QStringList{u"#mute_John_Doe"_s} << QStringList{ann(u"Successfully muted John"_s)};
        // Ann speaks to slot 3, but Cat is near slot 5. The whisper therefore leaves from bot 5 to
        // session 13, with Ann's name in front.
        QTest::newRow("whisper keeps underscores")
            << u"Ann"_s << QStringList{u"#whisper_Cat_hi_there"_s}
            << QStringList{whisperLine(5, 13, u"Ann:       hi_there"_s)};
        // The answer is itself a whisper command addressed to Ann: when the asking bot hears it,
        // it can pass the text on to her. Each running bot's view is a separate line, but slot 3
        // sends them all because it was asked.
        QTest::newRow("peer who")
            << u"Bob"_s << QStringList{u"#w_Ann"_s}
            << QStringList{whisperLine(3, 12, u"#whisper_Ann_At Bot3(Place3), I see: Ann, Bob, "_s),
                           whisperLine(3, 12, u"#whisper_Ann_At Bot5(Place5), I see: Cat, "_s)};
        // Without a name the answer still goes out, with two underscores in a row where the name
        // would be.
        QTest::newRow("peer who without name")
            << u"Bob"_s << QStringList{u"#w"_s}
            << QStringList{whisperLine(3, 12, u"#whisper__At Bot3(Place3), I see: Ann, Bob, "_s),
                           whisperLine(3, 12, u"#whisper__At Bot5(Place5), I see: Cat, "_s)};
    }
    void replies()
    {
        QFETCH(QString, speaker);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, whispers);
        DispatchFixture f;
        // All lines of a row run on the same fixture, so later ones see what earlier ones changed;
        // "hide twice" needs this.
        for (const QString &line : lines)
            f.say(speaker, line);
        // The whole list is compared, so an extra reply or a different order fails as well.
        QCOMPARE(f.fixture.world.spoken(), whispers);
    }

    void hideAndStopChangeTheSlot()
    {
        DispatchFixture f;
        f.say(u"Ann"_s, u"#follow_Bob"_s);
        QVERIFY(f.fixture.state().slot(Hearing).Follow.active());
        f.say(u"Ann"_s, u"#stop"_s);
        QVERIFY(!f.fixture.state().slot(Hearing).Follow.active());
        QCOMPARE(f.fixture.state().slot(Hearing).Follow.target(), QString());
        QCOMPARE(f.fixture.sdk(Hearing).countOf(WorldOperation::UpdateState), 0);

        f.say(u"Ann"_s, u"#hide"_s);
        QVERIFY(f.fixture.state().slot(Hearing).SlotHidden);
        QCOMPARE(f.fixture.fleet->CountOnlineBots(), 1);
        f.say(u"Ann"_s, u"#unhide"_s);
        QVERIFY(!f.fixture.state().slot(Hearing).SlotHidden);
    }

    void ownerBoxEmpty()
    {
        // An empty citizen box answers with nothing after the text, and no
        // avatar, not even one with an empty name, owns the slot.
        DispatchFixture f;
        // The box is emptied after the fixture filled it, leaving the slot without an owner.
        f.fixture.state().Details.setCell(Hearing, DetailColumn::CitizenNumber, QString());
        f.say(u"Bob"_s, u"#owner"_s);
        // An empty name must not match the empty box. If it did, the bot would be hidden and a
        // second line would appear in the list below.
        f.say(QString(), u"#hide"_s);
        QCOMPARE(f.fixture.world.spoken(), QStringList{whisperLine(3, 12, u"My owner is "_s)});
    }

    void ppwNegative()
    {
        DispatchFixture f;
        f.fixture.state().slot(Hearing).Roster.insert(u"Neg"_s, -5, 21);
        // Dispatched directly because say would send session 99 for this name, while the roster
        // holds session 21.
        f.dispatcher.dispatch(SessionId(21), u"#ppw"_s, u"Neg"_s, SlotNumber(Hearing));
        QCOMPARE(f.fixture.world.spoken(), QStringList{whisperLine(3, 21, u"-5"_s)});
    }

    void whoThenForwardsToPeers()
    {
        DispatchFixture f;
        // The peer is known to slot 9, which the fixture did not fill, so forwarding must look
        // beyond the two running bots.
        f.fixture.state().slot(9).Peers.add(u"[Peer]"_s, 33);
        f.say(u"Ann"_s, u"#who"_s);
        // The fleet's own views come first, then the question to the peer. It goes out from slot 9
        // to session 33 and carries Ann's name, so that the peer's answer can be addressed to her.
        // The parentheses around the list keep the macro from splitting it at its commas.
        QCOMPARE(
            f.fixture.world.spoken(),
            (QStringList{whisperLine(3, 11, u"At Bot3(Place3), I see: Ann, Bob, "_s),
                         whisperLine(3, 11, u"At Bot5(Place5), I see: Cat, "_s), u"9:Whisper:33:#w_Ann"_s}));
    }

    void peerQuestionRecordsBracketedSpeaker()
    {
        DispatchFixture f;
        // Session 40 is given directly so that the record can be checked against it.
        f.dispatcher.dispatch(SessionId(40), u"#AreYouAStandardTeVoPhoneBot?"_s, u"[Bob]"_s,
                              SlotNumber(Hearing));
        QCOMPARE(f.fixture.world.spoken(), QStringList());
        // The question is noted without an answer. The name is stored with its brackets, together
        // with the session it came from.
        const PeerRecord &record = f.fixture.state().slot(Hearing).Peers.records().at(0);
        QCOMPARE(record.Name, u"[Bob]"_s);
        QCOMPARE(record.Session, 40);
    }
};

TEVO_TEST_CLASS(DispatcherTest)
#include "dispatchertest.moc"
