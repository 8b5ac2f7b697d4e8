#pragma once

#include "fleet/fleet.h"
#include "status/statuspageservice.h"

#include <QString>

#include <memory>

class ConnectFailureMemory;
class Fleet;
class FleetHandlers;
class OperatorNotifier;
class OutageNotices;

// Which chat logs --log asks for; Unchosen leaves the panel's default.
enum class ChatLogChoice { Unchosen, Compiled, Separate, Both };
// When heard events are raised: at the 1-second pump, or as they arrive.
enum class EventMode { Pump, Immediate };

// The operator's choices given on the command line, for either front end,
// read once from the words the operator typed.
struct FleetOptions
{
    QString dataDirectory;
    QString loginSlots;     // "" = log nothing in
    bool reconnect = false; // "Attempt to reconnect in 30 seconds"
    ChatLogChoice log = ChatLogChoice::Unchosen;
    QString defaultUniverse = StandardUniverseHost;
    StatusPageSettings statusPage;
    EventMode events = EventMode::Pump;
    // The other bots tell their worlds when a world's line goes down and
    // comes back; outages are counted either way.
    bool outageNotices = false;
};

// The fleet over network world controls, joined into one chat network: the
// wiring the window and the headless front end share.
class NetworkFleet final
{
public:
    // The saver tells the fleet's messages how the operator saves there.
    NetworkFleet(OperatorNotifier &notifier, FleetOptions options, SettingsSaver saver);
    ~NetworkFleet();

    Fleet &fleet() { return *m_fleet; }
    const FleetOptions &options() const { return m_options; }
    // How many logins start() made for --login.
    int loginsAsked() const { return m_loginsAsked; }

    // Start-up, the command line's choices made on the panel as the operator
    // would, the timers, then the logins asked for. False (with the reason
    // on standard error) when the options cannot be carried out.
    bool start();
    // Settings.ini and MuteList.txt read again into the running fleet; the
    // slots of --login that are offline log in when their details changed.
    void reloadFiles();

private:
    bool startStatusPage();

    FleetOptions m_options;
    std::shared_ptr<ConnectFailureMemory> m_connectFailures;
    std::unique_ptr<Fleet> m_fleet;
    std::unique_ptr<FleetHandlers> m_network;
    std::unique_ptr<OutageNotices> m_outages;
    std::unique_ptr<StatusPageService> m_statusPage;
    int m_loginsAsked = 0;
};
