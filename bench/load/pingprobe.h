#pragma once

#include <chrono>
#include <functional>

// The server's cost of one request: a client that sends ping after ping,
// each after the last one's reply, while the caller samples the server's
// CPU time around it.
struct PingCost
{
    int pings = 0;
    double serverMicrosPerPing = 0;
    double roundTripMicros = 0;
};

// Pings up to `count` times or for at most `limit`; serverCpu gives the
// server's CPU seconds so far. Zero pings when the server cannot be reached.
PingCost measurePing(int port, int count, std::chrono::milliseconds limit,
                     const std::function<double()> &serverCpu);
