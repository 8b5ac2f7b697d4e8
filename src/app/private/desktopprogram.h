#pragma once

#include "networkfleet.h"

#include "ui/messageboxes.h"

#include <QObject>

#include <memory>

class ExitSignals;
class frmMain;

// The fleet with its main window: operator messages in message boxes, the
// Exit button or closing the window ends the program, and SIGINT/SIGTERM
// take the Exit path as in the headless program.
class DesktopProgram final : public QObject
{
    Q_OBJECT

public:
    explicit DesktopProgram(FleetOptions options, QObject *parent = nullptr);
    ~DesktopProgram() override;

    frmMain &window() { return *m_window; }

    // Shows the window and runs start-up and the logins; false (with the
    // reason on standard error) when the options cannot be carried out.
    bool start();

signals:
    void finished(int exitCode);

private:
    MessageBoxes m_messages;
    NetworkFleet m_fleet;
    std::unique_ptr<frmMain> m_window;
    std::unique_ptr<ExitSignals> m_exitSignals;
};
