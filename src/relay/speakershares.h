#pragma once

#include "world/protocollimits.h"
#include "world/tokenbucket.h"

#include <QHash>
#include <QString>

// Which relayed lines may give way when a bot's universe falls behind: a
// speaker who talks within a person's chat rate (the protocol's default,
// which a universe holds its people to) keeps their place like a reply,
// so a quiet person is heard across the fleet during any flood; lines
// beyond it, from a flooding bot or a person in a universe without that
// limit, are the ones a backed-up bot drops.
class SpeakerShares final
{
public:
    static constexpr double PerSecond = ProtocolLimits::PersonChatPerSecond;
    static constexpr double Burst = ProtocolLimits::PersonChatBurst;

    // Counts one line of the speaker at `nowNs` (monotonic); true while
    // the speaker stays within the share.
    bool withinShare(const QString &speaker, qint64 nowNs);

    // Speakers held. One idle long enough to have a full share again holds
    // nothing worth knowing: such shares are forgotten when the table has
    // doubled since the last time, so the sweep costs little per line.
    qsizetype tracked() const { return m_shares.size(); }
    static constexpr qsizetype ForgetAbove = 1024;

private:
    struct Share
    {
        TokenBucket bucket{PerSecond, Burst};
        qint64 lastNs = 0;
    };
    void forgetIdle(qint64 nowNs);

    QHash<QString, Share> m_shares;
    qsizetype m_sweepAt = ForgetAbove;
};
