#include "statusreporter.h"

#include "stderrline.h"
#include "stderrnotifier.h"

#include "fleet/fleet.h"

StatusReporter::StatusReporter(Fleet &fleet, StderrNotifier &notifier, QObject *parent)
    : QObject(parent), m_fleet(fleet), m_notifier(notifier)
{
    connect(&fleet.panel(), &SlotPanel::shown, this, &StatusReporter::report);
}

void StatusReporter::report()
{
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        const bool online = m_fleet.state().Details.isOnline(slot);
        if (online == m_online.at(slot - 1))
            continue;
        m_online.at(slot - 1) = online;
        writeStderrLine(QStringLiteral("status: slot %1 %2")
                            .arg(slot)
                            .arg(m_fleet.state().Details.cell(slot, DetailColumn::Status)));
        m_notifier.slotNamed(slot);
    }
}
