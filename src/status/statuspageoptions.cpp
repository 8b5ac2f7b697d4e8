/*
 * Registers the status page options and turns the parsed command line into settings.
 */
#include "statuspageoptions.h"

#include <QCommandLineParser>

void StatusPageOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_listen, m_public});
}

StatusPageSettings StatusPageOptions::read(const QCommandLineParser &parser) const
{
    // tokenPath stays empty, which makes the service use its default file.
    StatusPageSettings settings;
    settings.enabled = parser.isSet(m_listen);
    settings.listen = parser.value(m_listen);
    settings.allowPublic = parser.isSet(m_public);
    return settings;
}
