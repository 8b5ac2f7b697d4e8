/*
 * Builds a fleet on network world controls and carries out the operator's options on it. The
 * constructor makes the fleet first, then the handlers and outage notices that work on it. start()
 * loads the fleet, checks the slot list, sets the panel, opens the status page, starts the timers
 * and only then logs in, so options that cannot be carried out stop it before any login.
 * reloadFiles() serves the running fleet later.
 */
#include "networkfleet.h"

#include "slotlist.h"
#include "stderrline.h"

#include "fleet/fleet.h"
#include "fleet/outagenotices.h"
#include "fleet/settingsreload.h"
#include "relay/fleethandlers.h"
#include "world/networkworldcontrol.h"

#include <unistd.h>

namespace {
void printError(const QString &text)
{
    writeStderrLine(QStringLiteral("tevo-phonebot: ") + text);
}
} // namespace

NetworkFleet::NetworkFleet(OperatorNotifier &notifier, FleetOptions options, SettingsSaver saver)
    : m_options(std::move(options)), m_connectFailures(std::make_shared<ConnectFailureMemory>())
{
    FleetConfig config;
    config.dataDirectory = m_options.dataDirectory;
    config.DefaultUniverseHost = m_options.defaultUniverse;
    config.immediateEvents = m_options.events == EventMode::Immediate;
    config.saver = saver;
    // The factory keeps its own share of the failure memory, so every control it makes uses the
    // same one. The session times are read from the environment once and given to each control
    // alike.
    auto failures = m_connectFailures;
    const SessionTimes times = SessionTimes::fromEnvironment();
    m_fleet = std::make_unique<Fleet>(
        [failures, times](int) {
            auto control = std::make_unique<NetworkWorldControl>(failures);
            control->setTimes(times);
            return control;
        },
        notifier, config);
    // These are built on the fleet and are declared after it in the class, so they are destroyed
    // before it; keep that order.
    m_network = std::make_unique<FleetHandlers>(m_fleet->parts());
    m_outages = std::make_unique<OutageNotices>(*m_fleet, m_options.outageNotices);
}

NetworkFleet::~NetworkFleet() = default;

bool NetworkFleet::startStatusPage()
{
    const StatusPageSettings &settings = m_options.statusPage;
    if (!settings.enabled) {
        // Without a page this succeeds, unless public access was asked for: that option alone is
        // refused.
        if (settings.allowPublic)
            printError(QStringLiteral("--status-public goes with --status-listen"));
        return !settings.allowPublic;
    }
    QString error;
    m_statusPage = StatusPageService::start(*m_fleet, settings, &error);
    if (!m_statusPage) {
        printError(error);
        return false;
    }
    writeStderrLine(m_statusPage->announcement(::isatty(STDERR_FILENO) == 1));
    return true;
}

bool NetworkFleet::start()
{
    // Must come first, because the slot list below is read against the fleet's state.
    m_fleet->Form_Load();

    // An empty list means no logins, while an empty optional means the text could not be read.
    std::optional<QList<int>> logins = QList<int>{};
    if (!m_options.loginSlots.isEmpty()) {
        QString error;
        logins = parseSlotList(m_options.loginSlots, m_fleet->state(), &error);
        if (!logins) {
            printError(error);
            return false;
        }
    }

    SlotPanel &panel = m_fleet->panel();
    if (m_options.reconnect)
        panel.chkReconnect_Click();
    // Unchosen leaves the panel alone. Otherwise both boxes are set outright: Compiled gives main
    // on and individual off, Both turns both on.
    if (const ChatLogChoice log = m_options.log; log != ChatLogChoice::Unchosen) {
        panel.optLog_Click();
        panel.chkLogMain_Click(log == ChatLogChoice::Compiled || log == ChatLogChoice::Both);
        panel.chkLogInd_Click(log == ChatLogChoice::Separate || log == ChatLogChoice::Both);
    }

    if (!startStatusPage())
        return false;

    m_fleet->startTimers();
    m_network->startTimers();

    // Counts logins asked for, not those that succeed.
    m_loginsAsked = int(logins->size());
    for (int slot : *logins) {
        // The login click takes no slot number, so the slot has to be selected before it.
        m_fleet->SelectSlot(SlotNumber(slot));
        m_fleet->cmdLogin_Click();
    }
    return true;
}

void NetworkFleet::reloadFiles()
{
    // If the list no longer reads against the new state, value_or makes it empty: no slots are
    // named and no error is printed.
    SettingsReload(*m_fleet).reload([this] {
        // The list was checked at start; "all" now means the new file's.
        return m_options.loginSlots.isEmpty()
                   ? QList<int>{}
                   : parseSlotList(m_options.loginSlots, m_fleet->state(), nullptr).value_or(QList<int>{});
    });
}
