#pragma once

// How the server notices a client that vanished without a word (a pulled
// cable, a NAT that forgot the line, a frozen host): the kernel probes a
// connection that has been quiet for a while and fails one whose written
// data stays unacknowledged, so the connection ends and its avatar leaves
// its world within about 100 s. A living client's kernel answers the
// probes, so an idle client is never closed for being idle.
struct TcpKeepalive
{
    int idleS = 60;            // quiet time before the first probe
    int intervalS = 10;        // between unanswered probes
    int probes = 3;            // unanswered probes before the connection fails
    int userTimeoutMs = 30000; // written data unacknowledged this long fails it
};

// Turns the keepalive on for a freshly accepted connection. A system that
// refuses an option leaves the connection as it was: it still works, it is
// only noticed later when it dies.
void applyTcpKeepalive(int fd, const TcpKeepalive &keepalive = {});
