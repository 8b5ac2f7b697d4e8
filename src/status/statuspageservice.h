#pragma once

#include <QObject>
#include <QString>

#include <memory>

class FleetView;
class StatusServer;

struct StatusPageSettings
{
    bool enabled = false;
    QString listen;           // "ADDR:PORT"
    bool allowPublic = false; // a non-loopback address is refused without it
    QString tokenPath;        // empty: the file in the user's configuration folder
};

// The status page of a running fleet: the token, the server and the
// address an operator opens.
class StatusPageService final : public QObject
{
    Q_OBJECT

public:
    ~StatusPageService() override;

    // Starts the page, or gives nothing with the reason in *error (an
    // address that is not allowed, a token that cannot be had, a port in
    // use).
    static std::unique_ptr<StatusPageService> start(const FleetView &fleet,
                                                    const StatusPageSettings &settings, QString *error);

    // "http://ADDR:PORT/?token=TOKEN"
    QString pageUrl() const { return m_address + QStringLiteral("?token=") + QString::fromLatin1(m_token); }
    // "http://ADDR:PORT/"
    QString address() const { return m_address; }
    QString tokenPath() const { return m_tokenPath; }

    // The line that tells the operator where the page is. The token goes
    // only to a terminal: standard error of a service ends up in the
    // system's journal, which others may read, so there the line names
    // the token's file instead.
    QString announcement(bool toTerminal) const;
    quint16 port() const { return m_port; }
    int openConnections() const;

private:
    StatusPageService() = default;

    std::unique_ptr<StatusServer> m_server;
    QString m_address;
    QByteArray m_token;
    QString m_tokenPath;
    quint16 m_port = 0;
};
