#include "fleetfixture.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

// The panel announces every change a window must show, so a window that
// only listens stays in step with the core.
class SlotPanelTest final : public QObject
{
    Q_OBJECT

private slots:
    void announcesSlotStatusAndDetails()
    {
        FleetFixture f;
        SlotPanel &panel = f.fleet->panel();
        QSignalSpy status(&panel, &SlotPanel::statusChanged);
        QSignalSpy slot(&panel, &SlotPanel::currentSlotChanged);
        QSignalSpy detail(&panel, &SlotPanel::detailChanged);
        f.fleet->Form_Load();
        QCOMPARE(status.size(), FleetLimits::SlotCount); // every slot becomes OFFLINE

        status.clear();
        f.fillSlot(2);
        f.fleet->SelectSlot(SlotNumber(2));
        QCOMPARE(slot.size(), 1);
        QCOMPARE(slot.at(0).at(0).toInt(), 2);
        f.fleet->cmdLogin_Click();
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toInt(), 2);
        QCOMPARE(status.at(0).at(1).toString(), StatusOnline);
        // The defaults the login puts into the empty universe and port.
        QCOMPARE(detail.size(), 2);
        QCOMPARE(detail.at(0).at(0).toInt(), int(DetailColumn::Universe));
        QCOMPARE(detail.at(1).at(1).toString(), QStringLiteral("6670"));

        // A logged-in slot logging in again changes no status.
        status.clear();
        f.fleet->cmdLogin_Click();
        QCOMPARE(status.size(), 0);
        f.fleet->cmdLogout_Click();
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(1).toString(), StatusOffline);
    }

    void announcesWelcomeMessageAndOptions()
    {
        FleetFixture f;
        f.fleet->Form_Load();
        SlotPanel &panel = f.fleet->panel();
        QSignalSpy message(&panel, &SlotPanel::welcomeMessageChanged);
        QSignalSpy options(&panel, &SlotPanel::optionsChanged);
        panel.txtMessage_Change(QStringLiteral("Hi"));
        panel.txtMessage_Change(QStringLiteral("Hi"));
        QCOMPARE(message.size(), 1);
        panel.optLog_Click();
        panel.chkLogInd_Click(true);
        panel.chkReconnect_Click();
        QCOMPARE(options.size(), 3);
    }
};

TEVO_TEST_CLASS(SlotPanelTest)
#include "slotpaneltest.moc"
