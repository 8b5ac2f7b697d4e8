#pragma once

// Lets a request to end the program cut short every bounded wait of the
// world controls (a connect, a host-name look-up, a reply), so a SIGTERM
// that arrives while the one thread waits on a stalled universe takes
// effect at once instead of after each remaining timeout. Set from a signal
// handler: the flag is a lock-free atomic, nothing else happens there. Once
// set it stays set; the program is ending.
class WaitStop final
{
public:
    WaitStop() = delete;

    // Async-signal-safe.
    static void request() noexcept;
    static bool requested() noexcept;
    // For tests, which go on running after a stop.
    static void reset() noexcept;

    // The longest a wait blocks before it looks at the flag again.
    static constexpr int SliceMs = 50;
};
