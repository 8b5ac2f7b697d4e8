#pragma once

#include "protocollimits.h"
#include "tokenbucket.h"

#include <QByteArray>
#include <QList>

#include <optional>

// What a bot's session sends when, for a universe that may take its lines
// slower than the fleet relays them. The caller says what a request is:
// one that may be shed (a line the relay repeats for a fast speaker) or one
// that keeps its place (a reply, a whisper, a quiet person's line, a login
// step, a ping).
//
// A kept request goes onto the wire at once, ahead of any shed-able one
// that waits, so it never queues behind a flood; it is refused only when
// MaxUnsentBytes already wait in the socket, which bounds what a universe
// that reads nothing can make the bot hold.
//
// A shed-able request goes onto the wire only while less than InFlightBytes
// of the bot's requests await the universe's replies (the protocol answers
// every request, in order), and at most at Pace: three quarters of the rate
// the protocol allows a bot by default, so the universe's own limit, which
// refuses whatever comes and closes a connection that stays over it, is
// never reached, and a quarter stays for the kept ones. Otherwise it waits
// here, in order, up to HeldBytes; past that it is refused, which is where
// a flood is shed.
class SendQueue final
{
public:
    // Twice what a 5 s burst at four times the relay rate the load bench
    // keeps up with would leave at one bot if the universe took none of it.
    static constexpr qint64 HeldBytes = 3 * 1024 * 1024;
    static constexpr qint64 InFlightBytes = 64 * 1024;
    static constexpr qint64 MaxUnsentBytes = 4 * 1024 * 1024;
    static constexpr double PacePerSecond = ProtocolLimits::BotRequestsPerSecond * 3 / 4;
    static constexpr double PaceBurst = ProtocolLimits::BotRequestBurst / 2;

    enum class Kind { Kept, Sheddable };
    enum class Verdict { Send, Held, Refused };

    // A request line offered at `nowNs` (monotonic), with `unsent` bytes
    // written that the kernel has not taken yet. Send: the caller writes it
    // now and calls sent().
    Verdict offer(Kind kind, const QByteArray &line, qint64 unsent, qint64 nowNs);
    // A request of `bytes` went onto the wire; it awaits its reply.
    void sent(qint64 bytes);
    // The universe answered the oldest request awaiting a reply.
    void answered();
    // A held line that may go now, the oldest first; the caller writes it
    // and calls sent().
    std::optional<QByteArray> takeDue(qint64 nowNs);
    // Held lines wait for the pace alone, not for replies: worth another
    // look soon without anything arriving.
    bool waitsForPace() const { return m_pacedOut; }
    qint64 heldBytes() const { return m_heldBytes; }
    // The connection ended: nothing is held or awaited any more.
    void clear();

private:
    static_assert(PacePerSecond < ProtocolLimits::BotRequestsPerSecond &&
                  PaceBurst < ProtocolLimits::BotRequestBurst && InFlightBytes < HeldBytes &&
                  HeldBytes < MaxUnsentBytes);
    bool mayGoOut(qint64 nowNs);

    // Awaited requests whose room an emptied list keeps.
    static constexpr qsizetype KeptAwaiting = 64;

    TokenBucket m_pace{PacePerSecond, PaceBurst};
    // Lists, not deques: an empty QList holds no memory, where a deque
    // allocates its first block up front, and every bot has a queue whether
    // it is ever flooded or not. What a flood left held is let go when the
    // last of it leaves.
    QList<QByteArray> m_held;
    qint64 m_heldBytes = 0;
    QList<qint64> m_awaiting; // the sizes of the requests awaiting replies, oldest first
    qint64 m_awaitingBytes = 0;
    bool m_pacedOut = false;
};
