/*
 * Runs the fleet without a window. The constructor joins the fleet to its status reporter, its
 * notifier and the exit signals; start() then does start-up and the logins. An exit signal does
 * not end the program by itself: it goes to the fleet's Exit click, and the fleet's exitRequested
 * is what emits finished, with code 0.
 */
#include "headlessprogram.h"

#include "statusreporter.h"

#include "fleet/fleet.h"
#include "world/exitsignals.h"

HeadlessProgram::HeadlessProgram(HeadlessOptions options, QObject *parent)
    : QObject(parent), m_fleet(m_notifier, std::move(options), SettingsSaver::SettingsCommands)
{
    Fleet &fleet = m_fleet.fleet();
    m_status = std::make_unique<StatusReporter>(fleet, m_notifier);
    m_notifier.nameSlotsOf(fleet.panel());
    m_exitSignals = std::make_unique<ExitSignals>();
    connect(m_exitSignals.get(), &ExitSignals::requested, &fleet, &Fleet::cmdExit_Click);
    connect(&fleet, &Fleet::exitRequested, this, [this] { emit finished(0); });
}

// Defaulted here, not in the header, because unique_ptr needs the full StatusReporter and
// ExitSignals types to delete them.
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
    return true;
}
