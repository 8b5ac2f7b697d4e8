#include "statuspageservice.h"

#include "private/boundedtcpserver.h"
#include "private/listenaddress.h"
#include "private/statusserver.h"
#include "private/statustoken.h"

#include <csignal>

// Defined here, where StatusServer is a complete type, because unique_ptr needs that to delete it.
StatusPageService::~StatusPageService() = default;

QString StatusPageService::announcement(bool toTerminal) const
{
    if (toTerminal)
        return QStringLiteral("status: page ") + pageUrl();
    return QStringLiteral("status: page %1 (token in %2)").arg(m_address, m_tokenPath);
}

int StatusPageService::openConnections() const
{
    return m_server->tcpServer().connectionCount();
}

std::unique_ptr<StatusPageService>
StatusPageService::start(const FleetView &fleet, const StatusPageSettings &settings, QString *error)
{
    QString reason;
    const std::optional<ListenAddress> listen = parseListenAddress(settings.listen, &reason);
    if (!listen) {
        *error = QStringLiteral("--status-listen ") + reason;
        return nullptr;
    }
    if (!listen->address.isLoopback() && !settings.allowPublic) {
        *error =
            QStringLiteral("--status-listen %1 is not a loopback address; anyone who can reach it could try "
                           "the page, so add --status-public to mean it")
                .arg(settings.listen);
        return nullptr;
    }
    const QString tokenPath = settings.tokenPath.isEmpty() ? defaultStatusTokenPath() : settings.tokenPath;
    const StatusToken token = loadOrCreateStatusToken(tokenPath);
    if (token.value.isEmpty()) {
        *error = token.error;
        return nullptr;
    }

    std::unique_ptr<StatusPageService> service(new StatusPageService);
    service->m_server = std::make_unique<StatusServer>(fleet, token.value);
    service->m_port = service->m_server->start(listen->address, listen->port, &reason);
    if (service->m_port == 0) {
        *error = QStringLiteral("cannot listen on %1 for the status page: %2").arg(settings.listen, reason);
        return nullptr;
    }
    // A browser that goes away mid-answer must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    service->m_address = QStringLiteral("http://%1:%2/").arg(listen->urlHost()).arg(service->m_port);
    service->m_token = token.value;
    service->m_tokenPath = tokenPath;
    return service;
}
