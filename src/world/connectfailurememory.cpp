#include "connectfailurememory.h"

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
    forget(host, port);
    Entry entry{host, port, code, {}};
    entry.since.start();
    m_entries.push_back(std::move(entry));
}

void ConnectFailureMemory::forget(const QString &host, quint16 port)
{
    std::erase_if(m_entries, [&](const Entry &e) { return e.port == port && e.host == host; });
}

void ConnectFailureMemory::dropExpired()
{
    std::erase_if(m_entries, [this](const Entry &e) { return e.since.hasExpired(m_holdMs); });
}
