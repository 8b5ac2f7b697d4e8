#include "terminalpassword.h"

#include "settingscommands.h"

#include <csignal>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace {
// The terminal as it was, for the signal handler; a handler may call only
// async-signal-safe functions, and tcsetattr is one.
struct termios savedTerminal = {};

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreAndEnd(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off for as long as it lives, with the ending signals routed through
// the restore.
class EchoOff final
{
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        struct sigaction action = {};
        action.sa_handler = restoreAndEnd;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
            ::sigaction(EndingSignals[i], &action, &m_previous[i]);
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Flushed, as getpass does: what was typed before the question
        // would otherwise already stand on the screen.
        m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
            ::sigaction(EndingSignals[i], &m_previous[i], nullptr);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    struct sigaction m_previous[std::size(EndingSignals)] = {};
    bool m_active = false;
};
} // namespace

std::optional<QString> readPasswordLine(int slot)
{
    if (::isatty(STDIN_FILENO) != 1)
        return readStdinLine();
    std::optional<QString> line;
    {
        const EchoOff quiet;
        const QByteArray prompt = QStringLiteral("Privilege password for slot %1: ").arg(slot).toLocal8Bit();
        std::fwrite(prompt.constData(), 1, std::size_t(prompt.size()), stderr);
        std::fflush(stderr);
        line = readStdinLine();
    }
    // The Enter that ended the line was not echoed either.
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return line;
}
