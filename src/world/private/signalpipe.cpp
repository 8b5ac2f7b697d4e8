#include "signalpipe.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// What the handler of each signal number does; read inside the handler, so
// only lock-free atomics.
struct Route
{
    std::atomic<int> fd{-1};
    std::atomic<SignalPipe::Hook> hook{nullptr};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<SignalPipe::Hook>::is_always_lock_free);
Route g_routes[NSIG];

void onSignal(int number)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const Route &route = g_routes[number];
    if (const SignalPipe::Hook hook = route.hook.load())
        hook();
    const char byte = 1;
    // Nothing else is safe here; a full socket already holds a request.
    [[maybe_unused]] const auto written = ::write(route.fd.load(), &byte, 1);
    errno = savedErrno;
}
} // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, Hook inHandler, QObject *parent)
    : QObject(parent), m_signalNumbers(signalNumbers)
{
    // Non-blocking, so a handler never waits on a socket the loop has not
    // drained yet.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : m_signalNumbers) {
        g_routes[number].hook.store(inHandler);
        g_routes[number].fd.store(m_fds[1]);
        sigaction(number, &action, nullptr);
    }
}

SignalPipe::~SignalPipe()
{
    for (const int number : m_signalNumbers) {
        std::signal(number, SIG_DFL);
        g_routes[number].fd.store(-1);
        g_routes[number].hook.store(nullptr);
    }
    for (int &fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalPipe::drain()
{
    char buffer[16];
    while (::read(m_fds[0], buffer, sizeof buffer) == qsizetype(sizeof buffer)) {
    }
    emit raised();
}
