/*
 * Keeps both option objects as members so that registering and reading use the same definitions:
 * call addTo before the parser processes the command line, and read afterwards.
 */
#pragma once

#include "statuspageservice.h"

#include <QCommandLineOption>

class QCommandLineParser;

// The command-line options of the status page, shared by the entry points.
class StatusPageOptions final
{
public:
    void addTo(QCommandLineParser &parser) const;
    StatusPageSettings read(const QCommandLineParser &parser) const;

private:
    QCommandLineOption m_listen{QStringLiteral("status-listen"),
                                QStringLiteral("Serve the status page, its JSON (/api/slots) and metrics "
                                               "(/metrics) on ADDR:PORT, such as 127.0.0.1:8080."),
                                QStringLiteral("ADDR:PORT")};
    // Takes no value; without it StatusPageService::start refuses a non-loopback address.
    QCommandLineOption m_public{QStringLiteral("status-public"),
                                QStringLiteral("Allow --status-listen on an address other than loopback.")};
};
