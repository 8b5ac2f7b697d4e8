/*
 * Keeps a small list of failed endpoints with the time each failed, searched linearly. Expired
 * entries are removed on look-up, so no timer is needed.
 */
#include "connectfailurememory.h"

#include <QDeadlineTimer>

ConnectFailureMemory::ConnectFailureMemory(qint64 holdMs, Clock clock)
    : m_holdMs(holdMs),
      m_clock(clock ? std::move(clock) : [] { return QDeadlineTimer::current().deadline(); })
{}

std::optional<qint32> ConnectFailureMemory::recentFailure(const QString &host, quint16 port)
{
    dropExpired();
    for (const Entry &entry : m_entries) {
        if (entry.port == port && entry.host == host)
            return entry.code;
    }
    return std::nullopt;
}

void ConnectFailureMemory::rememberFailure(const QString &host, quint16 port, qint32 code)
{
    // Erasing first keeps one entry per endpoint and restarts its hold time with the newest code.
    forget(host, port);
    m_entries.push_back(Entry{host, port, code, m_clock()});
}

void ConnectFailureMemory::forget(const QString &host, quint16 port)
{
    std::erase_if(m_entries, [&](const Entry &e) { return e.port == port && e.host == host; });
}

void ConnectFailureMemory::dropExpired()
{
    const qint64 now = m_clock();
    // An entry exactly m_holdMs old is still kept.
    std::erase_if(m_entries, [&](const Entry &e) { return now - e.since > m_holdMs; });
}
