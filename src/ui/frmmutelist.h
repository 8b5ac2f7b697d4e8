#pragma once

#include <QDialog>

class FleetActions;
class OperatorNotifier;
class QInputDialog;
class QListWidget;
class QPushButton;

// The mute-list window: the 100 entries of the mute list, one row each,
// with Add, Remove and Main Menu. A dialog of the main window, opening
// centred on it, but shown without being modal; its input box is opened
// with open() so the fleet keeps running while the operator types.
class frmMuteList final : public QDialog
{
    Q_OBJECT

public:
    frmMuteList(FleetActions &actions, OperatorNotifier &notifier, QWidget *parent = nullptr);

    // Rebuilds the rows from the mute list; the selection is gone after it.
    void RefreshMuteList();

    // The input box of an Add in progress, or nullptr.
    QInputDialog *inputBox() const { return m_input; }

    QListWidget *lstMuteList = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdRemove = nullptr;
    QPushButton *cmdExit = nullptr;

private:
    void cmdAdd_Click();
    void addAnswer(const QString &name);
    void cmdRemove_Click();

    FleetActions &m_actions;
    OperatorNotifier &m_notifier;
    QInputDialog *m_input = nullptr;
};
