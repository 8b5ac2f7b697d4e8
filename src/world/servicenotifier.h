#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells the service manager how the program is doing (sd_notify, for
// Type=notify units): READY=1 once start-up is over, RELOADING=1 and
// READY=1 around a reload, STOPPING=1 on the way out, a STATUS= line, and
// WATCHDOG=1 from the event loop at half the unit's WatchdogSec=, so a
// program whose loop froze misses its pings and is restarted. Not started
// by systemd (no NOTIFY_SOCKET), it does nothing at all.
class ServiceNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit ServiceNotifier(QObject *parent = nullptr);

    bool active() const { return m_active; }
    // The interval of the WATCHDOG=1 pings; 0 when the unit has no watchdog.
    int watchdogIntervalMs() const { return m_watchdog.isActive() ? m_watchdog.interval() : 0; }

    void ready(const QString &status);
    void reloading();
    void stopping();
    // Sent only when it differs from the last status.
    void setStatus(const QString &status);

private:
    void send(const QString &state);

    bool m_active = false;
    QByteArray m_target; // NOTIFY_SOCKET as the file system spells it
    QString m_status;
    QTimer m_watchdog;
};
