/*
 * Takes a Fleet through loading, one timer tick, counting, resetting a slot, and exit or close,
 * with a new FleetFixture in each test so that no state carries over. Every test calls Form_Load
 * before the action it checks, and puts files, results or flags that loading must react to in
 * place first. Results are read from the fleet's state, the journal of world operations and the
 * notifier's messages. Loading itself makes world calls, so tests that check the whole journal
 * clear it just before the step under test.
 */
#include "fleet/settingslayout.h"
#include "fleet/sloteventhandler.h"
#include "fleetfixture.h"
#include "followstatesetter.h"
#include "startoverrecorder.h"
#include "testregistry.h"
#include "world/worldattributes.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
// Turns each callback into one line of text in a shared list, so a single comparison checks the
// kind of event, its slot and the order across slots. ChatHeard for slot 2, for example, becomes
// "chat 2".
class RecordingHandler final : public SlotEventHandler
{
public:
    QStringList events;
    void AvatarArrived(SlotNumber slot) override { events << QStringLiteral("arrived %1").arg(slot.value()); }
    void AvatarChanged(SlotNumber slot) override { events << QStringLiteral("changed %1").arg(slot.value()); }
    void AvatarLeft(SlotNumber slot) override { events << QStringLiteral("left %1").arg(slot.value()); }
    void ChatHeard(SlotNumber slot) override { events << QStringLiteral("chat %1").arg(slot.value()); }
    void NamedTextReceived(SlotNumber slot) override
    {
        events << QStringLiteral("named %1").arg(slot.value());
    }
    void SlotStartedOver(SlotNumber slot) override
    {
        events << QStringLiteral("started over %1").arg(slot.value());
    }
};

// Writes the bytes unchanged, since the file is not opened in text mode, so the \r\n line ends
// stay as given. The file closes when the function returns, which puts the contents on disk before
// Form_Load reads them. A failed open returns from this function only; the calling test is marked
// as failed but runs on.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}
} // namespace

class StartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void startsEverySlotOffline()
    {
        FleetFixture f;
        // Set before loading, so the check in the loop shows that Form_Load clears the flag and
        // not merely that it starts out false.
        f.state().slot(7).SlotHidden = true;
        f.fleet->Form_Load();
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            QCOMPARE(f.state().Details.cell(slot, DetailColumn::Status), QStringLiteral("OFFLINE"));
            QVERIFY(!f.state().slot(slot).SlotHidden);
            const auto inits = f.sdk(slot).callsOf(WorldOperation::InitInstance);
            QCOMPARE(inits.size(), size_t(2));
            // Both calls are counted, but the argument is checked on the second one only.
            QCOMPARE(inits.at(1).arguments, QVariantList{65});
        }
        QCOMPARE(f.state().CurrentSlot, 1);
        QCOMPARE(f.fleet->panel().disconnectOption(), DisconnectOption::NotifyWithMessage);
        QVERIFY(f.notifier.messages.isEmpty());
        const QString tip = f.state().TrayTip;
        // The tip is a fixed 64 characters: 30 of text, a null character, then filler that begins
        // with a space. QString counts a null like any other character, so the size covers the
        // part behind it too.
        QCOMPARE(tip.size(), 64);
        QVERIFY(tip.startsWith(QStringLiteral("TeVo PhoneBot - Running 0 bots") + QChar(u'\0') + u' '));
    }

    void reportsFailedInstancesInSlotOrder()
    {
        FleetFixture f;
        // The first call's result is ignored; only the second counts.
        f.sdk(3).queueResults(WorldOperation::InitInstance, {0, 12});
        f.sdk(40).setResult(WorldOperation::InitInstance, 2);
        // The reverse of slot 3: the first call fails with 7 and the second returns 0, so slot 9
        // must not appear in the messages.
        f.sdk(9).queueResults(WorldOperation::InitInstance, {7, 0});
        f.fleet->Form_Load();
        // Slot 40 was set up before slot 9 and after slot 3, but the messages follow the slot
        // number. Each holds the slot, two spaces and the result of the second call.
        QCOMPARE(f.notifier.messages, (QStringList{QStringLiteral("3  12"), QStringLiteral("40  2")}));
        // A slot whose instance failed still gets its status, so the failure does not cut loading
        // short.
        QCOMPARE(f.state().Details.cell(3, DetailColumn::Status), QStringLiteral("OFFLINE"));
    }

    void loadsSettingsAndMuteList()
    {
        FleetFixture f;
        QByteArray settings;
        // Each line's text carries its own line number, so a cell shows which line it was read
        // from. A slot takes nine lines: slot 1 has v1 to v9, slot 2 starts at v10, and the last
        // slot's port is the line just before the welcome line.
        for (int line = 1; line < SettingsLayout::WelcomeLine; ++line)
            settings += "v" + QByteArray::number(line) + "\r\n";
        // The spaces around the welcome text must survive loading, and the line after it must not
        // end up in the message.
        settings += " welcome \r\nextra line\r\n";
        writeFile(f.fleet->dataPath(QStringLiteral("Settings.ini")), settings);
        writeFile(f.fleet->dataPath(QStringLiteral("MuteList.txt")), "Bob\r\n\r\nCarol\r\n");
        f.fleet->Form_Load();

        const BotDetails &details = f.state().Details;
        QCOMPARE(details.cell(1, DetailColumn::CitizenNumber), QStringLiteral("v1"));
        QCOMPARE(details.cell(1, DetailColumn::AvatarNumber), QStringLiteral("v6"));
        QCOMPARE(details.cell(1, DetailColumn::LocationDescription), QStringLiteral("v7"));
        QCOMPARE(details.cell(1, DetailColumn::Port), QStringLiteral("v9"));
        QCOMPARE(details.cell(2, DetailColumn::CitizenNumber), QStringLiteral("v10"));
        QCOMPARE(details.cell(FleetLimits::SlotCount, DetailColumn::Port),
                 QStringLiteral("v%1").arg(SettingsLayout::WelcomeLine - 1));
        QCOMPARE(f.state().WelcomeMessage, QStringLiteral(" welcome "));
        QCOMPARE(f.state().Mutes.entry(1), QStringLiteral("Bob"));
        // The blank line keeps its place as an empty entry, so Carol stays third instead of moving
        // up to second. Entries count from 1.
        QCOMPARE(f.state().Mutes.entry(2), QString());
        QCOMPARE(f.state().Mutes.entry(3), QStringLiteral("Carol"));
    }

    void missingFilesStartEmpty()
    {
        // Neither file is written here, so loading has to get by without them and leave the cells,
        // the welcome message and the mute list empty.
        FleetFixture f;
        f.fleet->Form_Load();
        QCOMPARE(f.state().Details.cell(4, DetailColumn::BotName), QString());
        QCOMPARE(f.state().WelcomeMessage, QString());
        QVERIFY(!f.state().Mutes.contains(QStringLiteral("Bob")));
    }

    void pumpGivesEveryInstanceItsTimeAndRoutesEvents()
    {
        FleetFixture f;
        RecordingHandler handler;
        f.fleet->setSlotEventHandler(&handler);
        f.fleet->Form_Load();
        // Events are queued for slots 2 and 30 before slot 1, so the expected list can only come
        // from delivery by slot number. Within a slot the queue order holds: slot 2 gives "chat 2"
        // before "arrived 2".
        f.sdk(2).queueEvent(WorldEvent::ChatHeard);
        f.sdk(2).queueEvent(WorldEvent::AvatarArrived);
        f.sdk(30).queueEvent(WorldEvent::AvatarLeft);
        f.sdk(1).queueEvent(WorldEvent::NamedTextReceived);
        f.sdk(1).queueEvent(WorldEvent::AvatarChanged);
        f.world.journal.clear();
        f.fleet->timAWWait_Timer();

        const auto pumps = f.world.journal.callsOf(WorldOperation::ProcessEvents);
        QCOMPARE(pumps.size(), size_t(FleetLimits::SlotCount));
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            // One tick pumps each slot exactly once, in ascending order, including the slots with
            // nothing queued.
            QCOMPARE(pumps.at(slot - 1).slot, slot);
            QCOMPARE(pumps.at(slot - 1).arguments, QVariantList{0});
        }
        QCOMPARE(handler.events, (QStringList{QStringLiteral("named 1"), QStringLiteral("changed 1"),
                                              QStringLiteral("chat 2"), QStringLiteral("arrived 2"),
                                              QStringLiteral("left 30")}));
        // The handler is declared after the fixture and so is destroyed before it. Clearing the
        // pointer keeps the fleet from holding a dangling handler while it is torn down.
        f.fleet->setSlotEventHandler(nullptr);
    }

    void countOnlineBotsLeavesOutHidden()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        QCOMPARE(f.fleet->CountOnlineBots(), 0);
        f.loginSlot(4);
        f.loginSlot(5);
        QCOMPARE(f.fleet->CountOnlineBots(), 2);
        // Slot 5 stays logged in; hiding it alone takes the count from 2 to 1.
        f.state().slot(5).SlotHidden = true;
        QCOMPARE(f.fleet->CountOnlineBots(), 1);
    }

    void resetSlotStateTouchesOnlyTheCurrentSlot()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        // Both slots get the same contents, so any difference afterwards comes from slot 2 being
        // the selected one.
        for (int slot : {1, 2}) {
            SlotState &state = f.state().slot(slot);
            state.Roster.insert(QStringLiteral("Ann"), 1, 5);
            FollowStateSetter::follow(state.Follow, QStringLiteral("Ann"));
            state.Peers.add(QStringLiteral("[Peer]"), 9);
            FollowStateSetter::arm(state.Follow, 0, 10, QStringLiteral("Ann"));
            state.ReconnectPending = true;
        }
        f.fleet->SelectSlot(SlotNumber(2));
        // Created before the reset, so that it is in place when the fleet reports the slot as
        // started over.
        StartOverRecorder handlers(*f.fleet);
        f.fleet->ResetSlotState();
        const SlotState &reset = f.state().slot(2);
        QCOMPARE(reset.Roster.count(), 0);
        // Following, the follow state's owner, is told to end the follow.
        QCOMPARE(handlers.startedOver, QList<int>{2});
        QVERIFY(!reset.Peers.any());
        // A reset does not clear everything: the wait armed with 10 seconds still has all 10 left,
        // and the pending reconnect stays pending. Only the roster and the peers are emptied here.
        QCOMPARE(reset.Follow.waits().at(0).SecondsLeft, std::optional<int>(10));
        QVERIFY(reset.ReconnectPending);
        QCOMPARE(f.state().slot(1).Roster.count(), 1);
        QVERIFY(f.state().slot(1).Peers.any());
    }

    void exitShutsDownEveryInstanceInOrder()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        f.loginSlot(3);
        QSignalSpy trayRemoved(f.fleet.get(), &Fleet::trayIconRemovalRequested);
        QSignalSpy exited(f.fleet.get(), &Fleet::exitRequested);
        // Drops the calls made by loading and by the login, so the exact count below covers the
        // exit alone.
        f.world.journal.clear();
        f.fleet->cmdExit_Click();

        const auto &calls = f.world.journal.calls;
        // Exactly two calls per slot, so any further call, such as one for the logged-in slot 3,
        // would break the count. Slot n has its shutdown at index 2 * (n - 1) and its destroy
        // right behind it; for slot 3 these are 4 and 5.
        QCOMPARE(calls.size(), size_t(2 * FleetLimits::SlotCount));
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            QCOMPARE(calls.at(2 * (slot - 1)).operation, WorldOperation::ShutdownInstance);
            QCOMPARE(calls.at(2 * (slot - 1)).slot, slot);
            QCOMPARE(calls.at(2 * (slot - 1) + 1).operation, WorldOperation::DestroySession);
        }
        QCOMPARE(trayRemoved.count(), 1);
        QCOMPARE(exited.count(), 1);
        QVERIFY(f.notifier.messages.isEmpty());
        // Exit leaves the details as they were, so the slot that was logged in still reads ONLINE.
        QCOMPARE(f.state().Details.cell(3, DetailColumn::Status), QStringLiteral("ONLINE"));
    }

    void closingRemovesIconThenInstances()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        QSignalSpy trayRemoved(f.fleet.get(), &Fleet::trayIconRemovalRequested);
        f.world.journal.clear();
        f.fleet->Form_Unload();
        QCOMPARE(trayRemoved.count(), 1);
        // Closing has two phases. Unloading only asks for the tray icon to be removed; the
        // instances go in Form_Terminate, so the journal must still be empty between the two.
        QVERIFY(f.world.journal.calls.empty());
        f.fleet->Form_Terminate();
        QCOMPARE(f.world.journal.callsOf(WorldOperation::ShutdownInstance).size(),
                 size_t(FleetLimits::SlotCount));
        QCOMPARE(f.world.journal.callsOf(WorldOperation::DestroySession).size(),
                 size_t(FleetLimits::SlotCount));
    }
};

TEVO_TEST_CLASS(StartupTest)
#include "startuptest.moc"
