/*
 * Builds the slots' world controls, routes what they raise and runs the two timers behind pumping
 * and reconnection. Connection losses go to the fleet itself and the other known events to the
 * handler set from above, while newly due events wake the pump and notices reach the operator.
 * Form_Load prepares the details, the instances and the panel; the timers run only after
 * startTimers. Both cmdExit_Click and Form_Terminate shut every instance down through
 * shutDownInstances.
 */
#include "fleet.h"

#include "operatornotifier.h"
#include "sloteventhandler.h"
#include "world/resultcodes.h"

Fleet::Fleet(WorldControlFactory factory, OperatorNotifier &notifier, FleetConfig config, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_config(std::move(config))
{
    // Slots count from 1 and the array from 0, so slot 1 sits at index 0. The control must be
    // stored before SDK(slot) is used, because SDK dereferences that entry.
    for (int number = 1; number <= FleetLimits::SlotCount; ++number) {
        const SlotNumber slot(number);
        m_controls.at(number - 1) = factory(number);
        SDK(slot).setEventHandler([this, slot](WorldEvent event) { onWorldEvent(slot, event); });
        SDK(slot).setDueHandler([this] { m_pump.eventsArrived(); });
        SDK(slot).setNoticeHandler([this, slot](const QString &text) { notifySlot(slot, text); });
    }
    m_pump.setImmediate(m_config.immediateEvents);
    m_timAWWait.setInterval(EventPumpMs);
    m_timReconnect.setInterval(ReconnectMs);
    connect(&m_timAWWait, &QTimer::timeout, this, &Fleet::timAWWait_Timer);
    connect(&m_timReconnect, &QTimer::timeout, this, &Fleet::timReconnect_Timer);
    connect(&m_panel, &SlotPanel::shown, this, [this] { m_state.Stats.noteStatuses(m_state.Details); });
}

Fleet::~Fleet() = default;

void Fleet::notifySlot(SlotNumber slot, const QString &text)
{
    ::notifySlot(m_notifier, slot.value(), text);
}

void Fleet::Form_Load()
{
    m_panel.setCurrentSlot(SlotNumber(1));

    LoadSettings();

    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        SDK(SlotNumber(slot)).InitInstance(ResultCode::SupportedBuild);
        m_state.LastResult = SDK(SlotNumber(slot)).InitInstance(ResultCode::SupportedBuild);
        if (m_state.LastResult != 0)
            m_notifier.showMessage(QString::number(slot) + QStringLiteral("  ") +
                                   QString::number(m_state.LastResult));
        m_panel.setStatus(SlotNumber(slot), StatusOffline);
        m_state.slot(slot).SlotHidden = false;
    }

    // Comes after LoadSettings and the loop, so the panel shows loaded details and a status that
    // is already set.
    m_panel.ShowCurrentSlot();
    LoadMuteListAtStart();
    RebuildTrayTip();
    m_panel.chkAlert_Click();
}

void Fleet::startTimers()
{
    m_timAWWait.start();
    m_timReconnect.start();
}

void Fleet::timAWWait_Timer()
{
    m_state.Stats.pumpTicked(EventPumpMs);
    m_pump.tick();
}

int Fleet::CountOnlineBots() const
{
    return m_state.countOnlineBots();
}

void Fleet::ResetSlotState()
{
    // Only what the bot gathered while connected is dropped; the login details stay, so the slot
    // can log in again.
    SlotState &slot = m_state.slot(m_state.CurrentSlot);
    slot.Roster.clear();
    slot.Peers.clear();
    slot.UniverseIdentity.clear();
    slot.EnteredWorld.clear();
    // The follow state is Following's; the handler ends the follow there.
    if (m_handler)
        m_handler->SlotStartedOver(SlotNumber(m_state.CurrentSlot));
}

void Fleet::RebuildTrayTip()
{
    // The tip field is 64 characters: the text, a NUL, then spaces.
    QString tip = QStringLiteral("TeVo PhoneBot - Running ") + QString::number(CountOnlineBots()) +
                  QStringLiteral(" bots") + QChar(u'\0');
    // The last argument cuts a longer text to 64. With 3 bots online the text takes 30 characters
    // and the NUL one, so 33 spaces follow.
    m_state.TrayTip = tip.leftJustified(64, u' ', true);
}

void Fleet::onWorldEvent(SlotNumber slot, WorldEvent event)
{
    // Losses come before the handler check, so they are dealt with even when no handler is set.
    switch (event) {
    case WorldEvent::WorldConnectionLost: WorldConnectionLost(slot); return;
    case WorldEvent::UniverseConnectionLost: UniverseConnectionLost(slot); return;
    default: break;
    }
    if (!m_handler)
        return;
    switch (event) {
    case WorldEvent::AvatarArrived: m_handler->AvatarArrived(slot); break;
    case WorldEvent::AvatarChanged: m_handler->AvatarChanged(slot); break;
    case WorldEvent::AvatarLeft: m_handler->AvatarLeft(slot); break;
    case WorldEvent::ChatHeard: m_handler->ChatHeard(slot); break;
    case WorldEvent::NamedTextReceived: m_handler->NamedTextReceived(slot); break;
    default: break;
    }
}

void Fleet::shutDownInstances()
{
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        SDK(SlotNumber(slot)).ShutdownInstance();
        SDK(SlotNumber(slot)).DestroySession();
    }
}

void Fleet::cmdExit_Click()
{
    shutDownInstances();
    Form_Unload();
    m_timAWWait.stop();
    m_timReconnect.stop();
    // Sent last, when the instances are down, the icon's removal is requested and both timers have
    // stopped.
    emit exitRequested();
}

void Fleet::Form_Unload()
{
    emit trayIconRemovalRequested();
}

void Fleet::Form_Terminate()
{
    shutDownInstances();
}
