/*
 * Puts the fleet behind a main window and emits finished with code 0 when the fleet asks to exit
 * or the window closes. Exit signals go through the fleet's Exit click.
 */
#include "desktopprogram.h"

#include "fleet/fleet.h"
#include "ui/frmmain.h"
#include "world/exitsignals.h"

#include <QCloseEvent>

DesktopProgram::DesktopProgram(FleetOptions options, QObject *parent)
    : QObject(parent), m_fleet(m_messages, std::move(options), SettingsSaver::ApplyButton)
{
    Fleet &fleet = m_fleet.fleet();
    m_window = std::make_unique<frmMain>(fleet);
    // The fleet needs the message boxes before a window exists, so they learn of it afterwards.
    m_messages.setWindow(m_window.get());
    m_exitSignals = std::make_unique<ExitSignals>();
    connect(m_exitSignals.get(), &ExitSignals::requested, &fleet, &Fleet::cmdExit_Click);
    connect(&fleet, &Fleet::exitRequested, this, [this] { emit finished(0); });
    connect(m_window.get(), &frmMain::closed, this, [this] { emit finished(0); });
}

DesktopProgram::~DesktopProgram()
{
    // The window goes before the fleet it shows.
    m_window.reset();
}

bool DesktopProgram::start()
{
    m_window->show();
    return m_fleet.start();
}
