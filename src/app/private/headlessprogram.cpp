/*
 * Runs the fleet without a window and keeps the service manager told of its state. start() does
 * start-up and the logins, then sets m_started, which opens the way for status updates and
 * reloads. Exit signals and a closed terminal both lead to exit(), which clicks the fleet's Exit;
 * the program ends when the fleet answers with exitRequested. Other hangups lead to reload().
 */
#include "headlessprogram.h"

#include "servicestatus.h"
#include "statusreporter.h"

#include "fleet/fleet.h"
#include "world/exitsignals.h"
#include "world/hangupsignal.h"
#include "world/servicenotifier.h"

HeadlessProgram::HeadlessProgram(HeadlessOptions options, QObject *parent)
    : QObject(parent), m_fleet(m_notifier, std::move(options), SettingsSaver::SettingsCommands)
{
    Fleet &fleet = m_fleet.fleet();
    m_status = std::make_unique<StatusReporter>(fleet.panel(), fleet, m_notifier);
    m_notifier.nameSlotsOf(fleet.panel());
    m_service = std::make_unique<ServiceNotifier>();
    // Until READY=1 the start-up's own logins are not news.
    connect(&fleet.panel(), &SlotPanel::statusChanged, this, [this] {
        if (m_started)
            m_service->setStatus(serviceStatusText(m_fleet.fleet().state()));
    });
    m_exitSignals = std::make_unique<ExitSignals>();
    connect(m_exitSignals.get(), &ExitSignals::requested, this, &HeadlessProgram::exit);
    m_hangup = std::make_unique<HangupSignal>();
    connect(m_hangup.get(), &HangupSignal::terminalClosed, this, &HeadlessProgram::exit);
    connect(m_hangup.get(), &HangupSignal::reloadRequested, this, &HeadlessProgram::reload);
    connect(&fleet, &Fleet::exitRequested, this, [this] { emit finished(0); });
}

// Defaulted here because the header only forward-declares the types its unique_ptr members must
// delete.
HeadlessProgram::~HeadlessProgram() = default;

bool HeadlessProgram::start()
{
    if (!m_fleet.start())
        return false;
    // A service that logs nothing in writes nothing else either; one line
    // tells a journal's reader that it runs, and why without bots.
    if (m_fleet.loginsAsked() == 0)
        m_notifier.showNote(
            m_fleet.options().loginSlots.isEmpty()
                ? QStringLiteral("running with 0 bots; --login SLOTS or --login all logs slots in")
                : QStringLiteral("running with 0 bots; no slot has all the details a login needs: set "
                                 "them up with --set, then --login all logs them in"));
    // Reached only after a successful start, so a refused one never reports itself ready.
    m_started = true;
    m_service->ready(serviceStatusText(m_fleet.fleet().state()));
    return true;
}

void HeadlessProgram::exit()
{
    // Told first, since the Exit click may end the program before control returns here.
    m_service->stopping();
    m_fleet.fleet().cmdExit_Click();
}

void HeadlessProgram::reload()
{
    // Before start-up the files are still to be read anyway.
    if (!m_started)
        return;
    // systemd counts the service as reloading until the next READY=1, so the ready() below must
    // follow; it also carries the status text as it stands after the reload.
    m_service->reloading();
    m_fleet.reloadFiles();
    m_service->ready(serviceStatusText(m_fleet.fleet().state()));
}
