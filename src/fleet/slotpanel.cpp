#include "slotpanel.h"

SlotPanel::SlotPanel(FleetState &state, QObject *parent) : QObject(parent), m_state(state) {}

void SlotPanel::txtDetails_Change(int index, const QString &text)
{
    // The status is refused here because it is no edit of the operator's; it changes through
    // setStatus, which can also address a slot that is not on show.
    if (index < 1 || index > DetailColumn::Count || index == DetailColumn::Status)
        return;
    if (m_state.Details.cell(m_state.CurrentSlot, index) == text)
        return;
    m_state.Details.setCell(m_state.CurrentSlot, index, text);
    emit detailChanged(index, text);
}

void SlotPanel::txtMessage_Change(const QString &text)
{
    if (m_state.WelcomeMessage == text)
        return;
    m_state.WelcomeMessage = text;
    emit welcomeMessageChanged(text);
}

void SlotPanel::setCurrentSlot(SlotNumber slot)
{
    const int number = slot.value();
    if (number < 1 || number > FleetLimits::SlotCount || number == m_state.CurrentSlot)
        return;
    m_state.CurrentSlot = number;
    emit currentSlotChanged(number);
}

void SlotPanel::setStatus(SlotNumber slot, const QString &status)
{
    if (m_state.Details.cell(slot, DetailColumn::Status) == status)
        return;
    m_state.Details.setCell(slot.value(), DetailColumn::Status, status);
    emit statusChanged(slot.value(), status);
}

void SlotPanel::chkReconnect_Click()
{
    m_disconnect = DisconnectOption::AttemptReconnect;
    emit optionsChanged();
}

void SlotPanel::chkAlert_Click()
{
    m_disconnect = DisconnectOption::NotifyWithMessage;
    emit optionsChanged();
}

void SlotPanel::optLog_Click()
{
    LoggingOptions &options = m_logging;
    options.optLog = true;
    options.optNotLog = false;
    options.chkLogMainEnabled = true;
    options.chkLogIndEnabled = true;
    emit optionsChanged();
}

void SlotPanel::optNotLog_Click()
{
    LoggingOptions &options = m_logging;
    options.optLog = false;
    options.optNotLog = true;
    options.chkLogMainEnabled = false;
    options.chkLogIndEnabled = false;
    options.chkLogMainChecked = false;
    options.chkLogIndChecked = false;
    emit optionsChanged();
}

void SlotPanel::chkLogMain_Click(bool checked)
{
    if (!m_logging.chkLogMainEnabled)
        return;
    m_logging.chkLogMainChecked = checked;
    emit optionsChanged();
}

void SlotPanel::chkLogInd_Click(bool checked)
{
    if (!m_logging.chkLogIndEnabled)
        return;
    m_logging.chkLogIndChecked = checked;
    emit optionsChanged();
}

// Changes no state; it signals even when nothing differs, and receivers read the values through
// the getters.
void SlotPanel::ShowCurrentSlot()
{
    emit shown();
}
