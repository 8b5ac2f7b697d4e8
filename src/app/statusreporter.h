#pragma once

#include "fleet/fleetlimits.h"

#include <QObject>

#include <array>

class Fleet;

// The headless front end's view of the panel: each time the panel is shown
// it writes one line to standard error for every slot whose status changed
// ("status: slot 3 ONLINE"), so an operator or a script can follow logins.
class StatusReporter final : public QObject
{
    Q_OBJECT

public:
    explicit StatusReporter(Fleet &fleet, QObject *parent = nullptr);

private:
    void report();

    Fleet &m_fleet;
    std::array<bool, FleetLimits::SlotCount> m_online{};
};
