#include "headlessprogram.h"

#include "statusreporter.h"

#include "fleet/fleet.h"
#include "world/exitsignals.h"

HeadlessProgram::HeadlessProgram(HeadlessOptions options, QObject *parent)
    : QObject(parent), m_fleet(m_notifier, std::move(options), SettingsSaver::SettingsCommands)
{
    Fleet &fleet = m_fleet.fleet();
    m_status = std::make_unique<StatusReporter>(fleet);
    m_notifier.nameSlotsOf(fleet.panel());
    m_exitSignals = std::make_unique<ExitSignals>();
    connect(m_exitSignals.get(), &ExitSignals::requested, &fleet, &Fleet::cmdExit_Click);
    connect(&fleet, &Fleet::exitRequested, this, [this] { emit finished(0); });
}

HeadlessProgram::~HeadlessProgram() = default;

bool HeadlessProgram::start()
{
    return m_fleet.start();
}
