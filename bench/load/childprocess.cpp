/*
 * Runs a program as a child process, collects the lines it writes, measures its CPU time and
 * memory through /proc, and ends it. A successful start() leaves two things running: the child,
 * and a reader thread that moves the pipe's text into a line list guarded by a mutex. Callers wait
 * on that list or copy it under the same mutex. Measurements need the child's /proc entry, so take
 * them before terminate(), which reaps it.
 */
#include "childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(std::string name, std::vector<std::string> argv, Output output)
    : m_name(std::move(name)), m_argv(std::move(argv)), m_output(output)
{}

// The kill comes before the join: the reader stops only at the end of the pipe, which a living
// child holds open. The join itself is needed because destroying a joinable std::thread ends the
// whole program.
ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_reader.joinable())
        m_reader.join();
}

bool ChildProcess::start()
{
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile, which could
    // otherwise hold the pipe open after this child exits. The dup2 copies made below do not carry
    // the flag, so the child keeps those.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // With Output::Read, stdout and stderr share one pipe and end up in one list; otherwise only
    // stderr is collected.
    if (m_output == Output::Read)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // The pointers lead into m_argv's own strings, and the array must end in a null. argv[0] has
    // to be a path, as posix_spawn does not search PATH.
    std::vector<char *> argv;
    for (std::string &arg : m_argv)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's copy of the write end is closed too, or the reader would never see the end of
    // the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns the error number, so the message is built from rc and not errno. The pid
    // goes back to -1 so the other methods see no child.
    if (rc != 0) {
        ::close(pipeFds[0]);
        m_pid = -1;
        m_error = m_argv[0] + ": " + std::strerror(rc);
        return false;
    }
    m_reader = std::thread([this, fd = pipeFds[0]] { readErrors(fd); });
    return true;
}

void ChildProcess::readErrors(int fd)
{
    // Keeps an unfinished line between reads: "rea" followed by "dy\nx" gives the line "ready" and
    // leaves "x".
    std::string partial;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        partial.append(chunk, static_cast<std::size_t>(got));
        std::size_t end;
        std::vector<std::string> fresh;
        while ((end = partial.find('\n')) != std::string::npos) {
            fresh.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
        // Lines are split before locking, so the mutex is held only while they are moved over.
        if (!fresh.empty()) {
            std::lock_guard lock(m_mutex);
            for (std::string &line : fresh)
                m_lines.push_back(std::move(line));
            m_changed.notify_all();
        }
    }
    ::close(fd);
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

// Starts at the first line ever collected, so a line that came before the call is found too. The
// test runs with the mutex held and must not call back into lines() or waitForLine().
std::optional<std::string> ChildProcess::waitForLine(const std::function<bool(const std::string &)> &test,
                                                     std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    std::size_t checked = 0;
    std::optional<std::string> found;
    // Each wake-up resumes at the first unchecked line. When the output ends, the wait stops early
    // and returns nothing, just as on a timeout.
    m_changed.wait_for(lock, timeout, [&] {
        for (; checked < m_lines.size(); ++checked)
            if (test(m_lines[checked]))
                return (found = m_lines[checked]).has_value();
        return m_ended;
    });
    return found;
}

std::vector<std::string> ChildProcess::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

ProcessSample ChildProcess::sample() const
{
    ProcessSample s;
    if (m_pid <= 0)
        return s;
    const std::string dir = "/proc/" + std::to_string(m_pid) + "/";
    std::ifstream statFile(dir + "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are fixed.
    const std::size_t paren = stat.rfind(')');
    if (paren != std::string::npos) {
        // Skipping ") " makes the state, field 3, the first one read, hence the count from 3.
        // Fields 14 and 15 are user and system time in clock ticks: 250 ticks at 100 a second are
        // 2.5 seconds.
        std::istringstream fields(stat.substr(paren + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14)
                utime = std::stoull(field);
            if (i == 15) {
                stime = std::stoull(field);
                break;
            }
        }
        s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    std::ifstream status(dir + "status");
    std::string line;
    while (std::getline(status, line)) {
        // A match only at the start of the line counts; -1 marks any other line. stod skips the
        // blanks and stops before the unit, so 20480 kB gives 20.
        const auto kb = [&](const char *key) {
            return line.rfind(key, 0) == 0 ? std::stod(line.substr(std::strlen(key))) / 1024.0 : -1.0;
        };
        if (const double v = kb("VmHWM:"); v >= 0)
            s.peakRssMb = v;
        if (const double v = kb("VmRSS:"); v >= 0)
            s.rssMb = v;
    }
    return s;
}

// Sums nanoseconds for the threads alive now. A thread that ends takes its share with it, so a
// later call can return less.
double ChildProcess::liveThreadsCpuSeconds() const
{
    if (m_pid <= 0)
        return 0;
    double seconds = 0;
    // With an error code, a directory that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (const auto &task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long onCpuNs = 0;
        if (schedstat >> onCpuNs)
            seconds += static_cast<double>(onCpuNs) * 1e-9;
    }
    return seconds;
}

// Returns the exit code, or 128 plus the signal number, so a child ended by SIGTERM (15) gives
// 143. -1 means there was no child left to end, or it outlasted the grace period and was killed.
int ChildProcess::terminate(std::chrono::milliseconds grace)
{
    if (m_pid <= 0 || m_reaped)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // waitpid has no time limit of its own; the child is ours, so polling
    // its exit a few hundred times is cheap and never takes another's.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_reaped = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // From here the pid may be reused by another process, so the flag keeps the destructor and a
    // second call from signalling it.
    m_reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
