#include "universeserver.h"

#include "clientconnection.h"
#include "universe.h"
#include "world/loginproof.h"

#include <QTcpServer>
#include <QTcpSocket>

UniverseServer::UniverseServer(UniverseConfig config, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_universe(std::make_unique<Universe>(std::move(config)))
{
    connect(m_server, &QTcpServer::newConnection, this, &UniverseServer::acceptPending);
}

UniverseServer::~UniverseServer()
{
    // The connections are children, which QObject would delete only after
    // the universe they point into is gone.
    const auto connections = findChildren<ClientConnection *>(Qt::FindDirectChildrenOnly);
    for (ClientConnection *connection : connections) {
        disconnect(connection, nullptr, this, nullptr);
        delete connection;
    }
}

bool UniverseServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 UniverseServer::serverPort() const
{
    return m_server->serverPort();
}

QString UniverseServer::errorString() const
{
    return m_server->errorString();
}

void UniverseServer::acceptPending()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *client = new ClientConnection(socket, makeNonce(), this);
        connect(client, &ClientConnection::lineReceived, this,
                [this, client](const QByteArray &line) { m_universe->handleLine(*client, line); });
        connect(client, &ClientConnection::lineTooLong, this, [this, client] {
            m_universe->fail(*client, QStringLiteral("a line is longer than 65536 bytes"));
        });
        connect(client, &ClientConnection::finished, this, [this, client] {
            m_universe->detach(*client);
            client->deleteLater();
        });
        m_universe->attach(*client);
    }
}
