#include "hangupsignal.h"

#include "private/signalpipe.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// /dev/tty opens only while the process has a controlling terminal; a
// hang-up takes it from every process of the session before any of them
// hears SIGHUP.
bool hasControllingTerminal()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

HangupSignal::HangupSignal(QObject *parent)
    : QObject(parent), m_pipe(new SignalPipe({SIGHUP}, nullptr, this)),
      m_hadTerminal(hasControllingTerminal())
{
    connect(m_pipe, &SignalPipe::raised, this, &HangupSignal::onRaised);
}

HangupSignal::~HangupSignal() = default;

void HangupSignal::onRaised()
{
    if (m_hadTerminal && !hasControllingTerminal())
        emit terminalClosed();
    else
        emit reloadRequested();
}
