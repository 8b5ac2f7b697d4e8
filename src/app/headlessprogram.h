#pragma once

#include "status/statuspageservice.h"
#include "stderrnotifier.h"

#include <QObject>
#include <QString>

#include <memory>

class ConnectFailureMemory;
class ExitSignals;
class Fleet;
class FleetHandlers;
class StatusReporter;

struct HeadlessOptions
{
    QString dataDirectory;
    QString loginSlots;     // "" = log nothing in
    bool reconnect = false; // "Attempt to reconnect in 30 seconds"
    QString log;            // "", "compiled", "separate" or "both"
    QString defaultUniverse = QStringLiteral("127.0.0.1");
    StatusPageSettings statusPage;
};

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
    bool startStatusPage();

    HeadlessOptions m_options;
    StderrNotifier m_notifier;
    std::shared_ptr<ConnectFailureMemory> m_connectFailures;
    std::unique_ptr<Fleet> m_fleet;
    std::unique_ptr<FleetHandlers> m_network;
    std::unique_ptr<StatusReporter> m_status;
    std::unique_ptr<ExitSignals> m_exitSignals;
    std::unique_ptr<StatusPageService> m_statusPage;
};
