#pragma once

#include "universeconfig.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class QTcpServer;
class Universe;

// The universe server: accepts world-protocol connections on one TCP port
// and serves them all from the Qt event loop of the calling thread.
class UniverseServer final : public QObject
{
    Q_OBJECT

public:
    explicit UniverseServer(UniverseConfig config, QObject *parent = nullptr);
    ~UniverseServer() override;

    // Port 0 picks any free port; serverPort() tells which.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const;
    QString errorString() const;

private:
    void acceptPending();

    QTcpServer *m_server = nullptr;
    std::unique_ptr<Universe> m_universe;
};
