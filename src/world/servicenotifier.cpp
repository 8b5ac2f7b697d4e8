#include "servicenotifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <ctime>

ServiceNotifier::ServiceNotifier(QObject *parent) : QObject(parent)
{
    m_active = qEnvironmentVariableIsSet("NOTIFY_SOCKET");
    if (!m_active)
        return;
    // sd_watchdog_enabled checks WATCHDOG_PID too, so a child that
    // inherited the variables does not ping for its parent.
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        m_watchdog.setInterval(int(std::clamp<uint64_t>(usec / 2000, 1, 24u * 3600 * 1000)));
        connect(&m_watchdog, &QTimer::timeout, this, [this] { send(QStringLiteral("WATCHDOG=1")); });
        m_watchdog.start();
    }
}

void ServiceNotifier::ready(const QString &status)
{
    m_status = status;
    send(QStringLiteral("READY=1\nSTATUS=") + status);
}

void ServiceNotifier::reloading()
{
    // Newer systemd matches the reload by the time it began.
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 usec = qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    send(QStringLiteral("RELOADING=1\nMONOTONIC_USEC=%1").arg(usec));
}

void ServiceNotifier::stopping()
{
    send(QStringLiteral("STOPPING=1"));
}

void ServiceNotifier::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    send(QStringLiteral("STATUS=") + status);
}

void ServiceNotifier::send(const QString &state)
{
    if (m_active)
        sd_notify(0, state.toUtf8().constData());
}
