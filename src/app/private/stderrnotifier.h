#pragma once

#include "fleet/operatornotifier.h"

class SlotPanel;

// The headless program's message box: one line on standard error each.
class StderrNotifier final : public OperatorNotifier
{
public:
    void showMessage(const QString &text) override;
    void showNote(const QString &text) override;

    // Once start-up has shown the panel, a message is preceded by a status
    // line for the slot the panel shows ("status: slot 3 OFFLINE"), once each time the panel
    // comes to a slot: a login message is about that slot and does not name
    // it, and a script reading 27 of them must know which is which.
    void nameSlotsOf(SlotPanel &panel);
    // A status line for the slot was written elsewhere; when the panel
    // shows that slot, it counts as named.
    void slotNamed(int slot);
    // Plain remarks are written unless switched off here.
    void setNotesShown(bool shown) { m_notesShown = shown; }

private:
    SlotPanel *m_panel = nullptr;
    bool m_panelShown = false;
    bool m_slotNamed = false;
    bool m_notesShown = true;
};
