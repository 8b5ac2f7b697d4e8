#include "slotpanel.h"

SlotPanel::SlotPanel(FleetState &state, QObject *parent) : QObject(parent), m_state(state) {}

void SlotPanel::txtDetails_Change(int index, const QString &text)
{
    if (index < 1 || index > DetailColumn::Count || index == DetailColumn::Status)
        return;
    m_state.Details.setCell(m_state.CurrentSlot, index, text);
}

void SlotPanel::txtMessage_Change(const QString &text)
{
    m_state.WelcomeMessage = text;
}

void SlotPanel::chkReconnect_Click()
{
    m_state.Disconnect = DisconnectOption::AttemptReconnect;
    emit optionsChanged();
}

void SlotPanel::chkAlert_Click()
{
    m_state.Disconnect = DisconnectOption::NotifyWithMessage;
    emit optionsChanged();
}

void SlotPanel::optLog_Click()
{
    LoggingOptions &options = m_state.Logging;
    options.optLog = true;
    options.optNotLog = false;
    options.chkLogMainEnabled = true;
    options.chkLogIndEnabled = true;
    emit optionsChanged();
}

void SlotPanel::optNotLog_Click()
{
    LoggingOptions &options = m_state.Logging;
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
    if (!m_state.Logging.chkLogMainEnabled)
        return;
    m_state.Logging.chkLogMainChecked = checked;
    emit optionsChanged();
}

void SlotPanel::chkLogInd_Click(bool checked)
{
    if (!m_state.Logging.chkLogIndEnabled)
        return;
    m_state.Logging.chkLogIndChecked = checked;
    emit optionsChanged();
}

void SlotPanel::ShowCurrentSlot()
{
    emit shown();
}
