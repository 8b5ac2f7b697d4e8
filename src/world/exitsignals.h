#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal on the event loop: the handler
// only writes a byte to a pipe, and the loop reads it like any other event.
// It lives here, the one library every program links (the fleet, the
// universe server and the chat client), so each stops the same way.
class ExitSignals final : public QObject
{
    Q_OBJECT

public:
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;

signals:
    void requested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
