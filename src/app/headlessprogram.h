#pragma once

#include "networkfleet.h"
#include "stderrnotifier.h"

#include <QObject>

#include <memory>

class ExitSignals;
class StatusReporter;

using HeadlessOptions = FleetOptions;

// The fleet without windows: start-up, the operator's choices from the
// command line, the logins asked for, and the Exit path on SIGINT/SIGTERM.
class HeadlessProgram final : public QObject
{
    Q_OBJECT

public:
    explicit HeadlessProgram(HeadlessOptions options, QObject *parent = nullptr);
    ~HeadlessProgram() override;

    // Runs start-up and the logins; false (with the reason on standard
    // error) when the options cannot be carried out.
    bool start();

signals:
    void finished(int exitCode);

private:
    StderrNotifier m_notifier;
    NetworkFleet m_fleet;
    std::unique_ptr<StatusReporter> m_status;
    std::unique_ptr<ExitSignals> m_exitSignals;
};
