#pragma once

#include <QObject>

class SignalPipe;

// SIGHUP means one of two things. To a program in a terminal it says the
// terminal went away (a closed window, a dropped ssh line), and the
// program should end as it always did. To a service it is the request to
// read its files again (`systemctl reload`). A program that had a
// controlling terminal at start and has lost it got the first; every other
// SIGHUP, a `kill -HUP` in a terminal included, is the second.
class HangupSignal final : public QObject
{
    Q_OBJECT

public:
    explicit HangupSignal(QObject *parent = nullptr);
    ~HangupSignal() override;

signals:
    void reloadRequested();
    void terminalClosed();

private:
    void onRaised();

    SignalPipe *m_pipe = nullptr;
    bool m_hadTerminal = false;
};
