/*
 * Drives a whole fleet through lost world and universe connections and checks what the operator
 * sees afterwards. A fixture logs slots in and raises the loss events; with the reconnect option
 * off the fleet reports one message, with it on it stays silent and marks the slot
 * ReconnectPending. Pending slots are retried when timReconnect_Timer is called, which the tests
 * do by hand in place of waiting. The world journal records the calls made, so clearing it before
 * a tick leaves that tick's session attempts alone to be checked.
 */
#include "fleetfixture.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QTest>

class ConnectionLossTest final : public QObject
{
    Q_OBJECT

private slots:
    void worldLossNotifiesWithReason_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("message");
        const QString base = QStringLiteral("Slot number 12 has lost connection to world.");
        // Code 0 and a code without a text of its own, 99 below, both give the bare sentence with
        // nothing added.
        QTest::newRow("no reason") << 0 << base;
        QTest::newRow("ejected") << 40 << base + QStringLiteral(" Bot was ejected.");
        QTest::newRow("connection lost") << 11 << base + QStringLiteral(" Bot lost connection.");
        QTest::newRow("not welcome") << 31 << base + QStringLiteral(" Bot not welcome.");
        QTest::newRow("unknown code") << 99 << base;
    }
    void worldLossNotifiesWithReason()
    {
        QFETCH(int, reason);
        FleetFixture f;
        f.fleet->Form_Load();
        f.loginSlot(12);
        // Slot 3 is selected so that the event for slot 12 has to move the selection; the
        // CurrentSlot check below would otherwise prove nothing.
        f.fleet->SelectSlot(SlotNumber(3));
        f.raise(12, WorldEvent::WorldConnectionLost, {{WorldAttribute::DisconnectReason, reason}});
        // value(0) gives an empty string when no message came, so the comparison fails in place of
        // an index out of range.
        QTEST(f.notifier.messages.value(0), "message");
        QCOMPARE(f.notifier.messages.size(), 1);
        QCOMPARE(f.state().CurrentSlot, 12);
        QCOMPARE(f.fleet->panel().status(), QStringLiteral("OFFLINE"));
        QVERIFY(!f.state().slot(12).ReconnectPending);
    }

    void universeLossNotifies()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.loginSlot(5);
        f.raise(5, WorldEvent::UniverseConnectionLost);
        QCOMPARE(f.notifier.messages,
                 QStringList{QStringLiteral("Slot number 5 has lot connection to universe.")});
        QCOMPARE(f.state().Details.cell(5, DetailColumn::Status), QStringLiteral("OFFLINE"));
    }

    void reconnectOptionRetriesSilentlyInSlotOrder()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.fleet->panel().chkReconnect_Click();
        // The logins and the losses both run 12 before 7. Slot 7 coming first in the tick
        // therefore shows slot order, not the order of arrival.
        f.loginSlot(12);
        f.loginSlot(7);
        f.raise(12, WorldEvent::WorldConnectionLost);
        f.raise(7, WorldEvent::UniverseConnectionLost);
        QVERIFY(f.notifier.messages.isEmpty());
        QVERIFY(f.state().slot(12).ReconnectPending);
        QVERIFY(f.state().slot(7).ReconnectPending);

        // Slot 12's universe stays away for one tick.
        f.sdk(12).queueResults(WorldOperation::CreateSession, {10, 10});
        // The logins made CreateSession calls too; without this clear, front() would be slot 12's
        // login.
        f.world.journal.clear();
        f.fleet->timReconnect_Timer();
        const auto creates = f.world.journal.callsOf(WorldOperation::CreateSession);
        QCOMPARE(creates.front().slot, 7);
        QCOMPARE(creates.back().slot, 12);
        // The tick leaves the slot it tried last selected.
        QCOMPARE(f.state().CurrentSlot, 12);
        QVERIFY(f.notifier.messages.isEmpty());
        QCOMPARE(f.state().Details.cell(7, DetailColumn::Status), QStringLiteral("ONLINE"));
        QVERIFY(!f.state().slot(7).ReconnectPending);
        QVERIFY(f.state().slot(12).ReconnectPending);

        // Switching to notify does not stop a pending retry.
        f.fleet->panel().chkAlert_Click();
        // The queued failures were used up in the first tick, so this one succeeds.
        f.fleet->timReconnect_Timer();
        QCOMPARE(f.state().Details.cell(12, DetailColumn::Status), QStringLiteral("ONLINE"));
        QVERIFY(!f.state().slot(12).ReconnectPending);
        QVERIFY(f.notifier.messages.isEmpty());
    }

    void logoutButtonCancelsThePendingReconnection()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.fleet->panel().chkReconnect_Click();
        f.loginSlot(12);
        f.loginSlot(7);
        f.raise(12, WorldEvent::WorldConnectionLost);
        f.raise(7, WorldEvent::WorldConnectionLost);
        // Logout acts on the selected slot. Slot 12 is already offline here, yet the click still
        // has to cancel its retry.
        f.fleet->SelectSlot(SlotNumber(12));
        f.fleet->cmdLogout_Click();
        QVERIFY(!f.state().slot(12).ReconnectPending);
        QVERIFY(f.state().slot(7).ReconnectPending);
        f.world.journal.clear();
        f.fleet->timReconnect_Timer();
        // This loop would pass on an empty list; slot 7 being ONLINE below shows that an attempt
        // was made.
        for (const WorldCall &call : f.world.journal.callsOf(WorldOperation::CreateSession))
            QCOMPARE(call.slot, 7);
        QCOMPARE(f.state().Details.cell(12, DetailColumn::Status), QStringLiteral("OFFLINE"));
        QCOMPARE(f.state().Details.cell(7, DetailColumn::Status), QStringLiteral("ONLINE"));
    }

    void refusedCoordinatesKeepTheReconnectionPending()
    {
        // The parser's logout is no deliberate one: the slot keeps retrying
        // until its details are mended.
        FleetFixture f;
        f.fleet->Form_Load();
        f.fleet->panel().chkReconnect_Click();
        f.loginSlot(3);
        f.raise(3, WorldEvent::UniverseConnectionLost);
        // Two north-south parts and no east-west one, which the parser refuses; "1N 2W" below is
        // accepted.
        f.state().Details.setCell(3, DetailColumn::Coordinates, QStringLiteral("1N 2S"));
        f.fleet->timReconnect_Timer();
        QVERIFY(f.state().slot(3).ReconnectPending);
        f.state().Details.setCell(3, DetailColumn::Coordinates, QStringLiteral("1N 2W"));
        f.fleet->timReconnect_Timer();
        QCOMPARE(f.state().Details.cell(3, DetailColumn::Status), QStringLiteral("ONLINE"));
    }
};

TEVO_TEST_CLASS(ConnectionLossTest)
#include "connectionlosstest.moc"
