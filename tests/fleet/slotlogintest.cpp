#include "fleet/fleetlimits.h"
#include "fleetfixture.h"
#include "followstatesetter.h"
#include "startoverrecorder.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Turns recorded calls into text, so that a failed comparison prints the differing call in
// readable form.
QStringList describe(const std::vector<WorldCall> &calls)
{
    QStringList out;
    for (const WorldCall &call : calls)
        out << call.toString();
    return out;
}
} // namespace

class SlotLoginTest final : public QObject
{
    Q_OBJECT

private slots:
    void loginIssuesEveryStepInOrder()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.fillSlot(2, QStringLiteral("1.5N 2.25W 0.5a 90"));
        f.fleet->SelectSlot(SlotNumber(2));
        f.sdk(2).clearCalls();
        f.fleet->cmdLogin_Click();

        const QStringList expected = {
            QStringLiteral("2 CreateSession(universe.test, 6670)"),
            QStringLiteral("2 CreateSession(universe.test, 6670)"),
            QStringLiteral("2 EnableEvent(6)"),
            QStringLiteral("2 EnableEvent(0)"),
            QStringLiteral("2 EnableEvent(2)"),
            QStringLiteral("2 EnableEvent(1)"),
            QStringLiteral("2 EnableEvent(10)"),
            QStringLiteral("2 EnableEvent(13)"),
            QStringLiteral("2 EnableEvent(29)"),
            QStringLiteral("2 SetIntAttribute(2, 1002)"),
            QStringLiteral("2 SetStringAttribute(3, pw2)"),
            QStringLiteral("2 SetStringAttribute(6, Bot2)"),
            QStringLiteral("2 SetStringAttribute(0, Bot2)"),
            QStringLiteral("2 UniverseLogin()"),
            QStringLiteral("2 UniverseLogin()"),
            QStringLiteral("2 EnterWorld(World2)"),
            QStringLiteral("2 EnterWorld(World2)"),
            QStringLiteral("2 SetIntAttribute(198, 2250)"),
            QStringLiteral("2 SetIntAttribute(199, 500)"),
            QStringLiteral("2 SetIntAttribute(200, 1500)"),
            QStringLiteral("2 SetIntAttribute(201, 9000)"),
            QStringLiteral("2 SetIntAttribute(203, 3)"),
            QStringLiteral("2 UpdateState()"),
            QStringLiteral("2 UpdateState()"),
        };
        QCOMPARE(describe(f.sdk(2).calls()), expected);
        QCOMPARE(f.state().Details.cell(2, DetailColumn::Status), QStringLiteral("ONLINE"));
        // The defaults went through the panel into the slot's details.
        QCOMPARE(f.state().Details.cell(2, DetailColumn::Universe), QStringLiteral("universe.test"));
        QCOMPARE(f.state().Details.cell(2, DetailColumn::Port), QStringLiteral("6670"));
        QCOMPARE(f.state().slot(2).BracketedBotName, QStringLiteral("[Bot2]"));
        QVERIFY(f.state().TrayTip.startsWith(QStringLiteral("TeVo PhoneBot - Running 1 bots")));
        QVERIFY(f.notifier.messages.isEmpty());
    }

    void failingStepStopsTheLogin_data()
    {
        QTest::addColumn<WorldOperation>("failing");
        QTest::addColumn<QString>("lastCall");
        QTest::newRow("create session") << WorldOperation::CreateSession << QStringLiteral("CreateSession");
        QTest::newRow("universe login") << WorldOperation::UniverseLogin << QStringLiteral("UniverseLogin");
        QTest::newRow("enter world") << WorldOperation::EnterWorld << QStringLiteral("EnterWorld");
        QTest::newRow("update state") << WorldOperation::UpdateState << QStringLiteral("UpdateState");
    }
    void failingStepStopsTheLogin()
    {
        QFETCH(WorldOperation, failing);
        QFETCH(QString, lastCall);
        FleetFixture f;
        f.fleet->Form_Load();
        f.fillSlot(1);
        f.sdk(1).clearCalls();
        // Only the second of the two issues counts.
        f.sdk(1).queueResults(failing, {0, 5});
        // The queued 0 answers the first issue of the failing step and the 5 the second, and it is
        // the 5 that appears in the message.
        f.fleet->cmdLogin_Click();

        QCOMPARE(f.notifier.messages, QStringList{QStringLiteral("Login failed. Error: 5")});
        const auto &calls = f.sdk(1).calls();
        QCOMPARE(operationName(calls.back().operation), QStringLiteral("DestroySession"));
        // The failing operation is the last call before DestroySession, so no later step was
        // tried.
        QCOMPARE(operationName(calls.at(calls.size() - 2).operation), lastCall);
        QCOMPARE(f.state().Details.cell(1, DetailColumn::Status), QStringLiteral("OFFLINE"));
        QCOMPARE(f.state().slot(1).BracketedBotName, QStringLiteral("[Bot1]"));
        // The session was destroyed after the failure, and the result of the failing step must
        // outlast that.
        QCOMPARE(f.state().LastResult, 5);
    }

    void failureMessageSuppressedWhilePending_data()
    {
        QTest::addColumn<bool>("reconnect");
        // Column 0 stands for no detail at all, so the code below can test the column as a
        // condition.
        QTest::addColumn<int>("column"); // 0: the world refuses the entry instead
        QTest::addColumn<QString>("text");
        QTest::newRow("reconnect, step fails") << true << 0 << QString();
        QTest::newRow("remote login, step fails") << false << 0 << QString();
        QTest::newRow("reconnect, citizen not a number")
            << true << int(DetailColumn::CitizenNumber) << QStringLiteral("abc");
        QTest::newRow("remote login, port not a number")
            << false << int(DetailColumn::Port) << QStringLiteral("http");
        QTest::newRow("reconnect, avatar too large")
            << true << int(DetailColumn::AvatarNumber) << QStringLiteral("40000");
    }
    void failureMessageSuppressedWhilePending()
    {
        QFETCH(bool, reconnect);
        QFETCH(int, column);
        QFETCH(QString, text);
        FleetFixture f;
        f.fleet->Form_Load();
        f.fillSlot(1);
        // A reference, so the checks further down see what the login does to the slot's flags. The
        // next line sets one of the two pending flags, depending on the row.
        SlotState &slot = f.state().slot(1);
        (reconnect ? slot.ReconnectPending : slot.RemoteLoginPending) = true;
        // Keeps the good value, so that the last part of the test can mend the detail and log in.
        const QString kept = column ? f.state().Details.cell(1, column) : QString();
        if (column)
            f.state().Details.setCell(1, column, text);
        else
            f.sdk(1).setResult(WorldOperation::EnterWorld, 30);
        // Each 30-second tick would raise one more box.
        f.fleet->cmdLogin_Click();
        f.fleet->cmdLogin_Click();
        QVERIFY(f.notifier.messages.isEmpty());
        QCOMPARE(f.state().Details.cell(1, DetailColumn::Status), QStringLiteral("OFFLINE"));
        // A failed attempt must leave a pending reconnection pending, or the next tick would not
        // try again. In the remote login rows the flag was never set and stays so.
        QCOMPARE(slot.ReconnectPending, reconnect);

        if (column)
            f.state().Details.setCell(1, column, kept);
        else
            f.sdk(1).setResult(WorldOperation::EnterWorld, 0);
        // With the cause removed the same login goes through, and success is what clears the
        // pending reconnection.
        f.fleet->cmdLogin_Click();
        QCOMPARE(f.state().Details.cell(1, DetailColumn::Status), QStringLiteral("ONLINE"));
        QVERIFY(!slot.ReconnectPending);
    }

    void refusesUnusableDetails_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("You must enter data in all fields unless otherwise stated.");
        QTest::newRow("empty citizen") << int(DetailColumn::CitizenNumber) << QString() << empty;
        QTest::newRow("empty avatar") << int(DetailColumn::AvatarNumber) << QString() << empty;
        QTest::newRow("citizen a word")
            << int(DetailColumn::CitizenNumber) << QStringLiteral("abc")
            << QStringLiteral(
                   "Login failed. Citizen Number must be a number from -2147483648 to 2147483647.");
        QTest::newRow("citizen too large")
            << int(DetailColumn::CitizenNumber) << QStringLiteral("99999999999")
            << QStringLiteral(
                   "Login failed. Citizen Number must be a number from -2147483648 to 2147483647.");
        QTest::newRow("port a word")
            << int(DetailColumn::Port) << QStringLiteral("http")
            << QStringLiteral("Login failed. Port must be a number from -2147483648 to 2147483647.");
        // The avatar number has a narrower range than the other numbers: 40000 fits in 32 bits but
        // exceeds 32767.
        QTest::newRow("avatar beyond 16 bits")
            << int(DetailColumn::AvatarNumber) << QStringLiteral("40000")
            << QStringLiteral("Login failed. Avatar Number must be a number from -32768 to 32767.");
        // Both kinds of parser error, a repeated part and a part that is no number, lead to the
        // same message.
        QTest::newRow("coordinates repeated") << int(DetailColumn::Coordinates) << QStringLiteral("1N 2S")
                                              << QStringLiteral("Please enter correct coordinates.");
        QTest::newRow("coordinates not numbers") << int(DetailColumn::Coordinates) << QStringLiteral("xN")
                                                 << QStringLiteral("Please enter correct coordinates.");
    }
    void refusesUnusableDetails()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        FleetFixture f;
        f.fleet->Form_Load();
        f.fillSlot(1);
        f.state().Details.setCell(1, column, text);
        f.sdk(1).clearCalls();
        f.fleet->cmdLogin_Click();
        QCOMPARE(f.notifier.messages, QStringList{message});
        // The details are checked before the first call for a session, so a refused login never
        // reaches CreateSession.
        QCOMPARE(f.sdk(1).countOf(WorldOperation::CreateSession), 0);
        QCOMPARE(f.state().Details.cell(1, DetailColumn::Status), QStringLiteral("OFFLINE"));
    }

    void wholeNumbersRoundHalfToEven_data()
    {
        QTest::addColumn<QString>("citizen");
        QTest::addColumn<int>("sent");
        // An exact half goes to the even neighbour, so 12.5 and 13.5 move in opposite directions.
        // Anything beyond the half, such as 12.51, goes to the nearest number.
        QTest::newRow("12.5 to 12") << QStringLiteral("12.5") << 12;
        QTest::newRow("13.5 to 14") << QStringLiteral("13.5") << 14;
        QTest::newRow("-2.5 to -2") << QStringLiteral("-2.5") << -2;
        QTest::newRow("12.51 to 13") << QStringLiteral("12.51") << 13;
    }
    void wholeNumbersRoundHalfToEven()
    {
        QFETCH(QString, citizen);
        FleetFixture f;
        f.fleet->Form_Load();
        f.fillSlot(1);
        f.state().Details.setCell(1, DetailColumn::CitizenNumber, citizen);
        f.fleet->cmdLogin_Click();
        QTEST(f.sdk(1).intAttribute(WorldAttribute::LoginOwner), "sent");
    }

    void refusedCoordinatesLogTheSlotOutThenCorrectedOnesLogIn()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.loginSlot(1);
        f.state().Details.setCell(1, DetailColumn::Coordinates, QStringLiteral("1N 2S"));
        f.fleet->cmdLogin_Click();
        QCOMPARE(f.state().Details.cell(1, DetailColumn::Status), QStringLiteral("OFFLINE"));
        QCOMPARE(f.notifier.messages, QStringList{QStringLiteral("Please enter correct coordinates.")});

        f.state().Details.setCell(1, DetailColumn::Coordinates, QStringLiteral("1N 2E"));
        f.fleet->cmdLogin_Click();
        QCOMPARE(f.state().Details.cell(1, DetailColumn::Status), QStringLiteral("ONLINE"));
        QCOMPARE(f.sdk(1).intAttribute(WorldAttribute::MyX), -2000);
    }

    void refusedLoginKeepsTheOnlineSlotsSurroundings_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty bot name") << int(DetailColumn::BotName) << QString();
        QTest::newRow("citizen not a number") << int(DetailColumn::CitizenNumber) << QStringLiteral("abc");
        QTest::newRow("avatar too large") << int(DetailColumn::AvatarNumber) << QStringLiteral("40000");
    }
    void refusedLoginKeepsTheOnlineSlotsSurroundings()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        FleetFixture f;
        f.fleet->Form_Load();
        f.loginSlot(1);
        SlotState &slot = f.state().slot(1);
        slot.Roster.insert(QStringLiteral("Ann"), 1, 5);
        FollowStateSetter::follow(slot.Follow, QStringLiteral("Ann"));
        slot.Peers.add(QStringLiteral("Peer"), 9);
        f.state().Details.setCell(1, column, text);
        f.sdk(1).clearCalls();
        StartOverRecorder handlers(*f.fleet);
        f.fleet->cmdLogin_Click();
        QCOMPARE(handlers.startedOver, QList<int>());
        QCOMPARE(f.notifier.messages.size(), 1);
        QVERIFY(f.sdk(1).calls().empty());
        QCOMPARE(f.state().Details.cell(1, DetailColumn::Status), QStringLiteral("ONLINE"));
        QVERIFY(slot.Roster.containsName(QStringLiteral("Ann")));
        QVERIFY(slot.Follow.active());
        QCOMPARE(slot.Follow.target(), QStringLiteral("Ann"));
        QVERIFY(slot.Peers.any());
    }

    void loginOfOnlineSlotStartsAfresh()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.loginSlot(1);
        f.state().slot(1).Roster.insert(QStringLiteral("Ann"), 1, 5);
        FollowStateSetter::follow(f.state().slot(1).Follow, QStringLiteral("Ann"));
        f.sdk(1).clearCalls();
        StartOverRecorder handlers(*f.fleet);
        f.fleet->cmdLogin_Click();
        QCOMPARE(f.state().slot(1).Roster.count(), 0);
        QCOMPARE(handlers.startedOver, QList<int>{1}); // Following ends the follow
        QCOMPARE(f.sdk(1).countOf(WorldOperation::CreateSession), 2);
        QCOMPARE(f.sdk(1).countOf(WorldOperation::UpdateState), 2);
    }

    void logoutOfOfflineSlotStillEndsTheSession()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        // The flag and the emptied tip are set by hand, so that the checks below can only pass if
        // logout resets the one and writes the other, even for a slot that was never online.
        f.state().slot(1).SlotHidden = true;
        f.state().TrayTip.clear();
        f.fleet->cmdLogout_Click();
        QCOMPARE(f.sdk(1).countOf(WorldOperation::DestroySession), 1);
        QVERIFY(!f.state().slot(1).SlotHidden);
        QCOMPARE(f.state().TrayTip.size(), 64);
    }

    void selectSlotWrapsAndShowsEachSlot()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.fleet->SelectSlot(SlotNumber(FleetLimits::SlotCount - 1));
        QList<int> shown;
        connect(&f.fleet->panel(), &SlotPanel::shown, this, [&] { shown << f.fleet->panel().slotNumber(); });
        f.fleet->SelectSlot(SlotNumber(3));
        QCOMPARE(shown, (QList<int>{FleetLimits::SlotCount, 1, 2, 3}));
        f.fleet->cmdPrevious_Click();
        f.fleet->cmdPrevious_Click();
        f.fleet->cmdPrevious_Click();
        QCOMPARE(f.state().CurrentSlot, FleetLimits::SlotCount);
    }

    void panelEditsReachTheCurrentSlot()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.fleet->SelectSlot(SlotNumber(4));
        f.fleet->panel().txtDetails_Change(DetailColumn::BotName, QStringLiteral(" Relay "));
        f.fleet->cmdNext_Click();
        f.fleet->cmdPrevious_Click();
        QCOMPARE(f.fleet->panel().detail(DetailColumn::BotName), QStringLiteral(" Relay "));
        f.fleet->panel().txtDetails_Change(DetailColumn::BotName, QString());
        QCOMPARE(f.state().Details.cell(4, DetailColumn::BotName), QString());
    }
};

TEVO_TEST_CLASS(SlotLoginTest)
#include "slotlogintest.moc"
