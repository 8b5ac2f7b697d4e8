#pragma once

#include "fleetnumbers.h"
#include "fleetstate.h"
#include "paneloptions.h"

#include <QObject>

// The panel of the main window as the core sees it: the current slot's
// details, status and number, the welcome message and the fleet-wide
// options. The desktop window and the headless front end both show it; an
// edit in a front end comes back through the *_Change and *_Click calls,
// and every change the core makes is announced by a signal, so a front end
// never has to poll the state.
class SlotPanel final : public QObject
{
    Q_OBJECT

public:
    explicit SlotPanel(FleetState &state, QObject *parent = nullptr);

    int slotNumber() const { return m_state.CurrentSlot; }
    // Text box txtDetails(column) of the current slot; column 7 is the status.
    QString detail(int column) const { return m_state.Details.cell(m_state.CurrentSlot, column); }
    QString status() const { return detail(DetailColumn::Status); }
    QString welcomeMessage() const { return m_state.WelcomeMessage; }
    DisconnectOption disconnectOption() const { return m_disconnect; }
    const LoggingOptions &logging() const { return m_logging; }

    // An edit of txtDetails(index) reaches the current slot's details at once.
    void txtDetails_Change(int index, const QString &text);
    void txtMessage_Change(const QString &text);

    // The core's own changes of what the panel shows: the slot it shows and
    // a slot's status column.
    void setCurrentSlot(SlotNumber slot);
    void setStatus(SlotNumber slot, const QString &status);

    void chkReconnect_Click();
    void chkAlert_Click();

    // "Log" enables both boxes and leaves their checks as they were;
    // "Don't Log" disables and unchecks both.
    void optLog_Click();
    void optNotLog_Click();
    // A click on a box that is disabled does nothing, as on screen.
    void chkLogMain_Click(bool checked);
    void chkLogInd_Click(bool checked);

    // Fills the panel from the state for the current slot.
    void ShowCurrentSlot();

signals:
    void shown();                                        // filled again for the current slot
    void currentSlotChanged(int slot);                   // CurrentSlot moved; shown() follows
    void detailChanged(int column, const QString &text); // a detail of the current slot changed
    void statusChanged(int slot, const QString &status); // column 7 of a slot changed
    void welcomeMessageChanged(const QString &text);
    void optionsChanged(); // a disconnect or logging option changed

private:
    FleetState &m_state;
    // The window's own choices: only the panel's clicks change them.
    DisconnectOption m_disconnect = DisconnectOption::NotifyWithMessage;
    LoggingOptions m_logging;
};
