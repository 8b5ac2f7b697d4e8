#pragma once

#include "fleet/fleetlimits.h"

#include <QObject>

#include <array>

class FleetView;
class SlotPanel;
class StderrNotifier;

// The headless front end's view of the panel: each time the panel is shown
// it writes one line to standard error for every slot whose status changed
// ("status: slot 3 ONLINE"), so an operator or a script can follow logins.
// The notifier hears of each line, so a message that follows does not name
// the same slot once more.
class StatusReporter final : public QObject
{
    Q_OBJECT

public:
    StatusReporter(const SlotPanel &panel, const FleetView &view, StderrNotifier &notifier,
                   QObject *parent = nullptr);

private:
    void report();

    const FleetView &m_view;
    StderrNotifier &m_notifier;
    std::array<bool, FleetLimits::SlotCount> m_online{};
};
