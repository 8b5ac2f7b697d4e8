#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

// Remembers, for a short while, that connecting to a host and port failed,
// so a burst of logins against an unreachable universe fails at once instead
// of each waiting out the connect timeout on the program's only thread. One
// memory may be shared by all controls of a fleet; a control without a
// shared one keeps its own.
class ConnectFailureMemory final
{
public:
    static constexpr qint64 DefaultHoldMs = 2000;
    // Milliseconds on a clock that only moves forward; the default is the
    // system's monotonic clock, tests pass their own.
    using Clock = std::function<qint64()>;

    explicit ConnectFailureMemory(qint64 holdMs = DefaultHoldMs, Clock clock = {});

    // The code of a failure at host and port less than the hold time ago.
    std::optional<qint32> recentFailure(const QString &host, quint16 port);
    void rememberFailure(const QString &host, quint16 port, qint32 code);
    void forget(const QString &host, quint16 port);

private:
    struct Entry
    {
        QString host;
        quint16 port = 0;
        qint32 code = 0;
        qint64 since = 0;
    };

    void dropExpired();

    qint64 m_holdMs;
    Clock m_clock;
    std::vector<Entry> m_entries;
};
