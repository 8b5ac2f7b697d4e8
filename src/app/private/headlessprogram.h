#pragma once

#include "networkfleet.h"
#include "stderrnotifier.h"

#include <QObject>

#include <memory>

class ExitSignals;
class HangupSignal;
class ServiceNotifier;
class StatusReporter;

using HeadlessOptions = FleetOptions;

// The fleet without windows: start-up, the operator's choices from the
// command line, the logins asked for, the Exit path on SIGINT/SIGTERM (and
// on SIGHUP from a terminal that closed), a reload of the files on any
// other SIGHUP, and systemd told of each (Type=notify).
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
    void exit();
    void reload();

    StderrNotifier m_notifier;
    NetworkFleet m_fleet;
    std::unique_ptr<StatusReporter> m_status;
    std::unique_ptr<ServiceNotifier> m_service;
    std::unique_ptr<ExitSignals> m_exitSignals;
    std::unique_ptr<HangupSignal> m_hangup;
    bool m_started = false;
};
