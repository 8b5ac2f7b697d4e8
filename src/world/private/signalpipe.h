#pragma once

#include <QList>
#include <QObject>

#include <initializer_list>

class QSocketNotifier;

// Turns POSIX signals into a Qt signal on the event loop: the handler only
// runs an async-signal-safe hook and writes a byte to a socket pair, and
// the loop reads it like any other event. Signals that arrive before the
// loop gets there count as one. A signal number belongs to one pipe at a
// time; the destructor gives it back its default action.
class SignalPipe final : public QObject
{
    Q_OBJECT

public:
    using Hook = void (*)() noexcept;

    explicit SignalPipe(std::initializer_list<int> signalNumbers, Hook inHandler = nullptr,
                        QObject *parent = nullptr);
    ~SignalPipe() override;

signals:
    void raised();

private:
    void drain();

    QList<int> m_signalNumbers;
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
