#pragma once

#include <QObject>

class SignalPipe;

// Turns SIGINT and SIGTERM into a Qt signal on the event loop, and cuts
// short every bounded wait of the world controls at once (WaitStop). It
// lives here, the one library every program links (the fleet, the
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
    SignalPipe *m_pipe = nullptr;
};
