#pragma once

#include <QtGlobal>

// The close for a connection that stays over its request rate: one more
// than half of whose requests were refused in each of Windows consecutive
// windows is done for, however often the bucket lets one through. The
// windows split the configured time in ten, so the default 10 s gives the
// protocol's ten seconds of one second each; they run from the
// connection's first request. A window with half or fewer refused, or with
// no request at all, starts the count again. Time is passed in, as for
// TokenBucket.
class OverLimitWatch final
{
public:
    static constexpr int Windows = 10;

    OverLimitWatch() = default; // never closes
    explicit OverLimitWatch(double closeAfterSeconds);

    // Counts one request at `nowNs`; true once the connection has been
    // over for the whole time (and from then on).
    bool count(bool refused, qint64 nowNs);

private:
    qint64 m_windowNs = 0;
    qint64 m_windowStartNs = -1;
    quint64 m_admitted = 0;
    quint64 m_refused = 0;
    int m_overWindows = 0;
    bool m_expired = false;
};
