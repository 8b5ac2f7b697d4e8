/*
 * Connects a SignalPipe for SIGINT and SIGTERM to requested, with WaitStop::request handed to the
 * pipe as callback.
 */
#include "exitsignals.h"

#include "private/signalpipe.h"
#include "private/waitstop.h"

#include <csignal>

ExitSignals::ExitSignals(QObject *parent)
    : QObject(parent), m_pipe(new SignalPipe({SIGINT, SIGTERM}, WaitStop::request, this))
{
    connect(m_pipe, &SignalPipe::raised, this, &ExitSignals::requested);
}

ExitSignals::~ExitSignals() = default;
