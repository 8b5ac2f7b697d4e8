#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// What /proc says about a process: its CPU time and memory.
struct ProcessSample
{
    double cpuSeconds = 0; // user + system, all threads
    double peakRssMb = 0;  // VmHWM
    double rssMb = 0;      // VmRSS
};

// A program measured by the bench, run as a child with standard output
// discarded (or read too) and standard error read line by line on a thread
// of its own, so a chatty child never blocks on a full pipe.
class ChildProcess final
{
public:
    // Whether standard output is read with standard error (a program's
    // --help) or discarded (the measured programs).
    enum class Output { Discarded, Read };
    ChildProcess(std::string name, std::vector<std::string> argv, Output output = Output::Discarded);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // False (with the reason in error()) when it could not be started.
    bool start();
    pid_t pid() const { return m_pid; }
    const std::string &error() const { return m_error; }
    const std::string &name() const { return m_name; }

    // Waits until a line of standard error satisfies the test, or the
    // child's standard error ends, or the time runs out; gives the line.
    std::optional<std::string> waitForLine(const std::function<bool(const std::string &)> &test,
                                           std::chrono::milliseconds timeout);
    std::vector<std::string> lines() const;

    ProcessSample sample() const;
    // CPU seconds of the threads alive now, to the nanosecond (the
    // scheduler's own sums): for short measurements, where sample()'s clock
    // ticks are too coarse. Threads that ended are not in it.
    double liveThreadsCpuSeconds() const;
    // SIGTERM, then the exit code once it ended: 128 + the signal when a
    // signal ended it, -1 when it outlived the grace time and was killed.
    int terminate(std::chrono::milliseconds grace);

private:
    void readErrors(int fd);

    std::string m_name;
    std::vector<std::string> m_argv;
    Output m_output = Output::Discarded;
    std::string m_error;
    pid_t m_pid = -1;
    bool m_reaped = false;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_ended = false;
};
