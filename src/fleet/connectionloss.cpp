// What a lost world or universe connection does, and the 30-second retry.
#include "fleet.h"
#include "operatornotifier.h"
#include "world/resultcodes.h"
#include "world/worldattributes.h"

namespace {
// Each text starts with a space because it is appended to a full sentence; other reasons add
// nothing.
QString reasonText(qint32 reason)
{
    switch (reason) {
    case ResultCode::Ejected: return QStringLiteral(" Bot was ejected.");
    case ResultCode::ConnectionLost: return QStringLiteral(" Bot lost connection.");
    case ResultCode::NotWelcome: return QStringLiteral(" Bot not welcome.");
    default: return {};
    }
}
} // namespace

void Fleet::WorldConnectionLost(SlotNumber slot)
{
    // The reason is part of the event's data: read it before the logout
    // ends the session.
    m_state.LastResult = SDK(slot).GetIntAttribute(WorldAttribute::DisconnectReason);
    m_state.Stats.connectionLost(slot, QStringLiteral("Lost connection to world.") +
                                           reasonText(m_state.LastResult));
    // Where the bot stood, which the logout forgets.
    const QString universe = m_state.slot(slot).UniverseIdentity;
    const QString world = m_state.slot(slot).EnteredWorld;
    SelectSlot(slot);
    LogoutSlot();
    const QString message = QStringLiteral("Slot number ") + QString::number(slot.value()) +
                            QStringLiteral(" has lost connection to world.") + reasonText(m_state.LastResult);
    if (m_panel.disconnectOption() == DisconnectOption::NotifyWithMessage)
        m_notifier.showMessage(message);
    else
        m_state.slot(slot).ReconnectPending = true;
    emit slotConnectionLost(slot.value(), universe, world);
}

void Fleet::UniverseConnectionLost(SlotNumber slot)
{
    m_state.Stats.connectionLost(slot, QStringLiteral("Lost connection to universe."));
    // Where the bot stood, which the logout forgets.
    const QString universe = m_state.slot(slot).UniverseIdentity;
    const QString world = m_state.slot(slot).EnteredWorld;
    SelectSlot(slot);
    LogoutSlot();
    if (m_panel.disconnectOption() == DisconnectOption::NotifyWithMessage)
        m_notifier.showMessage(QStringLiteral("Slot number ") + QString::number(slot.value()) +
                               QStringLiteral(" has lot connection to universe."));
    else
        m_state.slot(slot).ReconnectPending = true;
    emit slotConnectionLost(slot.value(), universe, world);
}

void Fleet::timReconnect_Timer()
{
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        if (m_state.slot(slot).ReconnectPending) {
            m_state.Stats.reconnectAttempted(SlotNumber(slot));
            SelectSlot(SlotNumber(slot));
            cmdLogin_Click();
        }
    }
}
