#pragma once

#include "eventpump.h"
#include "fleetconfig.h"
#include "fleetparts.h"
#include "fleetstate.h"
#include "slotpanel.h"
#include "world/worldcontrol.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <memory>

class OperatorNotifier;
struct CoordinateParse;
class SlotEventHandler;

// The fleet core: the 50 slots with their world controls, start-up, the
// event pump, login and logout, connection loss and reconnection, shutdown.
// Whatever acts on one slot acts on CurrentSlot, the slot the panel shows;
// code that must act on another slot first moves there with SelectSlot.
// The parts above it see it through the narrow views it implements
// (FleetView, SlotControls, FleetActions, and its FleetStats); only the
// code that composes a running fleet holds the whole of it.
class Fleet final : public QObject,
                    public FleetView,
                    public SlotControls,
                    public FleetActions,
                    public SlotEventSource
{
    Q_OBJECT

public:
    static constexpr int EventPumpMs = 1000;
    static constexpr int ReconnectMs = 30000;

    Fleet(WorldControlFactory factory, OperatorNotifier &notifier, FleetConfig config,
          QObject *parent = nullptr);
    ~Fleet() override;

    FleetState &state() { return m_state; }
    const FleetState &state() const override { return m_state; }
    FleetStats &stats() { return m_state.Stats; }
    SlotPanel &panel() { return m_panel; }
    WorldControl &SDK(SlotNumber slot) override { return *m_controls.at(slot.value() - 1); }
    SlotState &slotState(SlotNumber slot) override { return m_state.slot(slot); }
    OperatorNotifier &notifier() { return m_notifier; }
    // Tells the operator something about one slot's bot, in the words every
    // such message starts with.
    void notifySlot(SlotNumber slot, const QString &text);
    const FleetConfig &config() const override { return m_config; }
    const LoggingOptions &logging() const override { return m_panel.logging(); }

    // The chat network's handlers for avatar and chat events.
    void setSlotEventHandler(SlotEventHandler *handler) override { m_handler = handler; }
    // The views above the fleet are wired with.
    FleetParts parts() { return {*this, *this, *this, stats(), notifier(), *this}; }

    // Start-up of the main window: settings, instances, panel, mute list, tray.
    void Form_Load();
    // Reads Settings.ini into the details and the welcome message; what
    // could not be read starts empty and the operator is told once.
    void LoadSettings();
    // The Apply button: saves the details and the welcome message to
    // Settings.ini. It shows nothing unless the save fails; then the operator
    // is told why, the old file stays whole and memory keeps the values.
    void cmdApply_Click();
    // What Apply does, telling whether the file now holds the values.
    bool SaveSettings();
    // Once every password opened (a reload), Apply has no old lines to keep.
    void forgetUnopenedPasswordLines() { m_unopenedPasswordLines.fill(QString()); }
    // Reads MuteList.txt; one that is there but cannot be read is told to
    // the operator and marked so that no save writes over it.
    void LoadMuteListAtStart();
    MuteList &mutes() override { return m_state.Mutes; }
    bool saveMuteList() override;
    // Starts timAWWait and timReconnect; tests call the ticks themselves.
    void startTimers();
    // The immediate relay mode of FleetConfig, for the panel.
    bool immediateEvents() const { return m_pump.immediate(); }
    void setImmediateEvents(bool immediate) { m_pump.setImmediate(immediate); }

    void timAWWait_Timer();
    void timReconnect_Timer();

    int CountOnlineBots() const;
    void ResetSlotState();
    void RebuildTrayTip();

    void cmdLogin_Click() override;
    // The Logout button: also cancels the slot's pending reconnection.
    void cmdLogout_Click() override;
    void returnToCoordinates(SlotNumber slot) override;
    void cmdNext_Click();
    void cmdPrevious_Click();
    // A slot outside 1 to 50 would never be reached: the panel stays.
    void SelectSlot(SlotNumber slot) override;

    void WorldConnectionLost(SlotNumber slot);
    void UniverseConnectionLost(SlotNumber slot);

    // The Exit button: every instance shut down, the tray icon removed, the
    // program ended.
    void cmdExit_Click();
    // Closing the window: the icon goes when it unloads, the instances when
    // it is destroyed.
    void Form_Unload();
    void Form_Terminate();

signals:
    // Around every login, whatever started it: its steps hold the one
    // thread for up to several seconds, which a front end may show.
    void loginStarted();
    void loginFinished();
    void trayIconRemovalRequested();
    void exitRequested();
    // The slot's world or universe connection was lost. Sent once its
    // logout is done, so the slot is OFFLINE, with the universe and world
    // its bot stood in until then ("" when it stood in none).
    void slotConnectionLost(int slot, const QString &universe, const QString &world);
    // A login left the slot ONLINE.
    void slotOnline(int slot);
    // A logout that is meant to last: the Logout button or an owner's
    // #logout_, not the logout a lost connection or a refused coordinate
    // text makes.
    void slotLoggedOut(int slot);

private:
    // The login details read as the numbers the world control takes.
    struct LoginNumbers
    {
        qint32 citizen = 0;
        qint32 port = 0;
        qint32 avatar = 0;
    };

    // Reads the current slot's coordinates detail; a text it refuses is
    // told to the operator and logs the slot out. The parse lives only for
    // the login or move that asked for it.
    CoordinateParse ParseCoordinates();
    // Sets the slot's position attributes 198 to 201 from the parsed
    // coordinates, an empty value as 0; the caller then calls UpdateState.
    void SetCoordinateAttributes(SlotNumber slot, const CoordinateParse &parse);
    bool CheckLoginDetails(LoginNumbers &numbers);
    void LoginSlot(const LoginNumbers &numbers, const CoordinateParse &parse);
    // The Logout button's steps without its cancel of a pending
    // reconnection: what a refused coordinate text and a lost connection do.
    void LogoutSlot();
    bool HasEmptyDetails() const;
    void ReportLoginError();
    bool readLoginNumbers(LoginNumbers &numbers);
    void issueTwice(const std::function<qint32()> &operation);
    void shutDownInstances();
    QStringList valuesTheFileCannotHold() const;
    void onWorldEvent(SlotNumber slot, WorldEvent event);

    FleetState m_state;
    SlotPanel m_panel{m_state};
    OperatorNotifier &m_notifier;
    FleetConfig m_config;
    SlotEventHandler *m_handler = nullptr;
    std::array<std::unique_ptr<WorldControl>, FleetLimits::SlotCount> m_controls;
    // Sealed password lines that did not open at start-up, written back by
    // Apply while that password is still empty, so a key that was only
    // missing for a while loses nothing.
    std::array<QString, FleetLimits::SlotCount> m_unopenedPasswordLines;
    EventPump m_pump{[this](int slot) -> WorldControl & { return SDK(SlotNumber(slot)); },
                     FleetLimits::SlotCount};
    QTimer m_timAWWait;
    QTimer m_timReconnect;
};
