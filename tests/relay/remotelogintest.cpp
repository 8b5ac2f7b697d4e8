/*
 * Speaks login and logout commands to slot 1 as Ann and checks what comes back: the slot the panel
 * ends on, the status cells, the whispered reply and the operator's message boxes. RemoteFixture
 * puts a whole fleet into a known state, and each test or data row builds its own, so nothing
 * carries over. The command goes through the real dispatcher, while the world's calls land in a
 * journal that the checks read afterwards. The argument parser is also tested alone, without a
 * fleet.
 */
#include "fleet/fleetlimits.h"
#include "relayfixture.h"
#include "testregistry.h"

#include "avatars/following.h"
#include "avatars/remotelogin.h"
#include "relay/commanddispatcher.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The owner Ann stands near slot 1's bot (citizen 1001); every slot holds
// its details, so a login can succeed anywhere.
struct RemoteFixture : CommandFixture
{
    // Setup ends with the panel on slot 7, slot 1 online and the journal empty. The tests count on
    // all three: the stepping test starts from 7, replies need a slot that hears Ann, and journal
    // counts must hold only what the command did.
    RemoteFixture()
    {
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            fixture.fillSlot(slot);
            fixture.state().Details.setCell(slot, DetailColumn::Status, StatusOffline);
        }
        fixture.loginSlot(1);
        fixture.state().slot(1).Roster.insert(u"Ann"_s, 1001, 11);
        fixture.fleet->SelectSlot(SlotNumber(7));
        fixture.world.journal.clear();
        // Connected after SelectSlot(7), so the fixture's own selection is not recorded and shown
        // starts empty. badArguments needs that to prove the panel did not move.
        QObject::connect(&fixture.fleet->panel(), &SlotPanel::shown, &fixture.fleet->panel(),
                         [this] { shown << fixture.fleet->panel().slotNumber(); });
    }

    // Session 11 is the one Ann has in slot 1's roster, and slot 1 is the hearing slot. That is
    // why the expected replies begin with "1:Whisper:11:".
    void say(const QString &text) { dispatcher.dispatch(SessionId(11), text, u"Ann"_s, SlotNumber(1)); }
    QString status(int slot) { return fixture.state().Details.cell(slot, DetailColumn::Status); }

    // Slot numbers in the order the panel showed them, repeats included.
    QList<int> shown;
};
} // namespace

class RemoteLoginTest final : public QObject
{
    Q_OBJECT

private slots:
    void loginStepsThePanelRoundToTheSlot()
    {
        RemoteFixture f;
        f.say(u"#login_3"_s);
        QList<int> steps;
        // The panel walks forward one slot at a time and wraps after the last: from 7 it shows 8
        // to 50, then 1, 2 and 3, which makes 46 steps.
        for (int slot = 8; slot <= FleetLimits::SlotCount; ++slot)
            steps << slot;
        steps << 1 << 2 << 3;
        QCOMPARE(f.shown.mid(0, steps.size()), steps);
        // The panel may announce itself again once it has arrived. How often is left open, but it
        // must not leave slot 3.
        for (int after : f.shown.mid(steps.size()))
            QCOMPARE(after, 3);
        QCOMPARE(f.fixture.state().CurrentSlot, 3);
        QCOMPARE(f.status(3), StatusOnline);
        QCOMPARE(f.fixture.world.spoken(), QStringList{u"1:Whisper:11:Successfully logged slot 3 on."_s});
        QVERIFY(!f.fixture.state().slot(3).RemoteLoginPending);
    }

    void replies_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reply");
        // The number is parsed, so 07 selects slot 7, but the reply repeats the argument as typed.
        QTest::newRow("login, leading zero")
            << u"#login_07"_s << 7 << StatusOnline << u"Successfully logged slot 07 on."_s;
        // The value counts, not the number of digits: a long run of zeros before the 9 must not be
        // taken for an overflow.
        QTest::newRow("login, many zeros") << u"#login_0000000000000000000009"_s << 9 << StatusOnline
                                           << u"Successfully logged slot 0000000000000000000009 on."_s;
        QTest::newRow("login 50") << u"#login_50"_s << 50 << StatusOnline
                                  << u"Successfully logged slot 50 on."_s;
        // Slot 5 is already offline here, and logging it out still counts as a success.
        QTest::newRow("logout, leading zero")
            << u"#logout_05"_s << 5 << StatusOffline << u"Successfully logged slot 05 off."_s;
        QTest::newRow("login of an online slot")
            << u"#login_1"_s << 1 << StatusOnline << u"Successfully logged slot 1 on."_s;
    }
    void replies()
    {
        QFETCH(QString, line);
        QFETCH(int, slot);
        QFETCH(QString, status);
        QFETCH(QString, reply);
        RemoteFixture f;
        f.say(line);
        QCOMPARE(f.fixture.state().CurrentSlot, slot);
        QCOMPARE(f.status(slot), status);
        QCOMPARE(f.fixture.world.spoken(), QStringList{u"1:Whisper:11:"_s + reply});
        QCOMPARE(f.fixture.notifier.messages, QStringList());
    }

    void failedLoginShowsNoMessage()
    {
        RemoteFixture f;
        // Makes the login fail at its world entry step. The result stays set, so the operator's
        // later press on the same slot fails with the same number.
        f.fixture.sdk(3).setResult(WorldOperation::EnterWorld, 30);
        f.say(u"#login_3"_s);
        QCOMPARE(f.status(3), StatusOffline);
        QCOMPARE(f.fixture.notifier.messages, QStringList());
        QCOMPARE(f.fixture.world.spoken(), QStringList{u"1:Whisper:11:Failed to log slot 3 on."_s});
        QVERIFY(!f.fixture.state().slot(3).RemoteLoginPending);

        // The operator's own Login press still shows the box.
        f.fixture.fleet->cmdLogin_Click();
        QCOMPARE(f.fixture.notifier.messages, QStringList{u"Login failed. Error: 30"_s});
    }

    void loginWithEmptyDetailsFails()
    {
        // Messages other than the login failure still reach the operator.
        RemoteFixture f;
        // Blanks one required field of a slot that is otherwise complete, so the login is refused
        // for its details.
        f.fixture.state().Details.setCell(4, DetailColumn::World, QString());
        f.say(u"#login_4"_s);
        QCOMPARE(f.fixture.notifier.messages,
                 QStringList{u"You must enter data in all fields unless otherwise stated."_s});
        QCOMPARE(f.fixture.world.spoken(), QStringList{u"1:Whisper:11:Failed to log slot 4 on."_s});
    }

    void logoutOfTheHearingSlotRepliesAfterwards()
    {
        RemoteFixture f;
        // Drops the calls of the fixture's own login, so the two counted below come from the
        // logout.
        f.fixture.sdk(1).clearCalls();
        f.say(u"#logout_1"_s);
        QCOMPARE(f.status(1), StatusOffline);
        const auto &calls = f.fixture.sdk(1).calls();
        // The reply goes out through the slot that has just been logged off, so the order matters:
        // first the session is destroyed, then the success is whispered.
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls.at(0).operation, WorldOperation::DestroySession);
        QCOMPARE(calls.at(1).operation, WorldOperation::Whisper);
        QCOMPARE(calls.at(1).arguments.at(1).toString(), u"Successfully logged slot 1 off."_s);
        QCOMPARE(f.fixture.state().slot(1).Roster.count(), 0);
    }

    void logoutCancelsThePendingReconnection()
    {
        RemoteFixture f;
        // Reconnecting has to be switched on before the connection is lost, or the loss would
        // leave nothing pending for the logout to cancel.
        f.fixture.fleet->panel().chkReconnect_Click();
        f.fixture.loginSlot(5);
        f.fixture.raise(5, WorldEvent::WorldConnectionLost);
        QVERIFY(f.fixture.state().slot(5).ReconnectPending);
        f.say(u"#logout_5"_s);
        QVERIFY(!f.fixture.state().slot(5).ReconnectPending);
        // Slot 5's first login also created a session. With that cleared, a CreateSession found
        // after the timer could only be a reconnection.
        f.fixture.world.journal.clear();
        f.fixture.fleet->timReconnect_Timer();
        QVERIFY(f.fixture.world.journal.callsOf(WorldOperation::CreateSession).empty());
        QCOMPARE(f.status(5), StatusOffline);
    }

    // Arguments that name no slot get the failure text; no slot is touched
    // and the panel stays where it was.
    void badArguments_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("argument");
        // Two commands with twelve arguments give 24 rows. Among them are a number too large for
        // 64 bits, signs, surrounding spaces, and U+0663, a digit to Unicode but not an ASCII one.
        for (const QString &command : {u"login"_s, u"logout"_s}) {
            for (const QString &argument :
                 {u"abc"_s, u"0"_s, u"00"_s, u"51"_s, u"2.5"_s, u"-3"_s, u"+3"_s, u" 3"_s, u"3 "_s,
                  u"99999999999999999999999"_s, u"\u0663"_s, u"7a"_s}) {
                QTest::addRow("%s %s", qPrintable(command), qPrintable(argument)) << command << argument;
            }
        }
    }
    void badArguments()
    {
        QFETCH(QString, command);
        QFETCH(QString, argument);
        RemoteFixture f;
        f.say(u"#"_s + command + u"_"_s + argument);
        const QString direction = command == u"login" ? u" on."_s : u" off."_s;
        QCOMPARE(f.fixture.world.spoken(),
                 QStringList{u"1:Whisper:11:Failed to log slot "_s + argument + direction});
        // The single call is the whisper itself, so no session was created or destroyed.
        QCOMPARE(f.fixture.world.journal.calls.size(), size_t(1));
        QCOMPARE(f.fixture.state().CurrentSlot, 7);
        QCOMPARE(f.shown, QList<int>());
        QCOMPARE(f.status(1), StatusOnline);
        for (int slot = 2; slot <= FleetLimits::SlotCount; ++slot)
            QVERIFY(!f.fixture.state().slot(slot).RemoteLoginPending);
    }

    void slotArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("slot");
        QTest::newRow("1") << u"1"_s << 1;
        QTest::newRow("007") << u"007"_s << 7;
        QTest::newRow("50") << u"50"_s << 50;
        QTest::newRow("050") << u"050"_s << 50;
        QTest::newRow("51") << u"51"_s << 0;
        QTest::newRow("100") << u"100"_s << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("zeros") << u"000"_s << 0;
    }
    void slotArgument()
    {
        QFETCH(QString, argument);
        QFETCH(int, slot);
        // Slots count from 1, so 0 can stand for "no slot" in the data rows.
        QCOMPARE(ParseSlotArgument(argument).value_or(SlotNumber(0)), SlotNumber(slot));
    }
};

TEVO_TEST_CLASS(RemoteLoginTest)
#include "remotelogintest.moc"
