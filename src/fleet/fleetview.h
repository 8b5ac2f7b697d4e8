#pragma once

#include "fleetconfig.h"
#include "fleetstate.h"
#include "paneloptions.h"

#include <QDir>
#include <QString>

// The fleet as a part may read it: every slot's details, roster, bot name,
// peers and counters, the mute list, and how the fleet was set up. Nothing
// read through it changes the fleet, so a part that holds only this can
// neither log a bot in or out nor move one.
class FleetView
{
public:
    virtual const FleetState &state() const = 0;
    virtual const FleetConfig &config() const = 0;
    // The chat logs the operator switched on in the panel.
    virtual const LoggingOptions &logging() const = 0;

    QString dataPath(const QString &fileName) const
    {
        return QDir(config().dataDirectory).filePath(fileName);
    }

protected:
    ~FleetView() = default;
};
