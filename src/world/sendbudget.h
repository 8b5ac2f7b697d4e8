#pragma once

#include "protocollimits.h"
#include "tokenbucket.h"

#include <QtGlobal>

// What a bot may still queue for a universe that takes its lines slower
// than the fleet relays them. The caller says what a request is: one that
// may give way (a line the relay repeats for a fast speaker) or one that
// keeps its place (a reply, a whisper, a login step, a ping).
//
// A request that may give way is refused while ShedBytes wait unsent, or
// while the bot already sends at Pace: three quarters of the rate the
// protocol allows a bot by default, so the universe's own limit, which
// refuses whatever comes and at last closes the connection, is never
// reached, and the last quarter stays free for the requests that keep
// their place. Those are refused only past MaxUnsentBytes, which bounds
// the memory a universe that reads nothing can make the bot hold.
class SendBudget final
{
public:
    // Holds a 5 s burst at four times the relay rate the load bench
    // saturates the fleet at, per slot; see docs/world-protocol.md.
    static constexpr qint64 ShedBytes = 1024 * 1024;
    static constexpr qint64 MaxUnsentBytes = 4 * 1024 * 1024;
    static constexpr double PacePerSecond = ProtocolLimits::BotRequestsPerSecond * 3 / 4;
    static constexpr double PaceBurst = ProtocolLimits::BotRequestBurst / 2;

    enum class Kind { Kept, Sheddable };

    // Whether a request of `bytes` may join the `unsent` bytes at `nowNs`
    // (monotonic); one that may is counted against the pace.
    bool admit(Kind kind, qint64 unsent, qint64 bytes, qint64 nowNs);

private:
    static_assert(PacePerSecond < ProtocolLimits::BotRequestsPerSecond &&
                  PaceBurst < ProtocolLimits::BotRequestBurst && ShedBytes < MaxUnsentBytes);
    TokenBucket m_pace{PacePerSecond, PaceBurst};
};
