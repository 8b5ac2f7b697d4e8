#include "statusreporter.h"

#include "stderrline.h"
#include "stderrnotifier.h"

#include "fleet/fleetview.h"
#include "fleet/slotpanel.h"

StatusReporter::StatusReporter(const SlotPanel &panel, const FleetView &view, StderrNotifier &notifier,
                               QObject *parent)
    : QObject(parent), m_view(view), m_notifier(notifier)
{
    connect(&panel, &SlotPanel::shown, this, &StatusReporter::report);
}

void StatusReporter::report()
{
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        const bool online = m_view.state().Details.isOnline(slot);
        if (online == m_online.at(slot - 1))
            continue;
        m_online.at(slot - 1) = online;
        writeStderrLine(QStringLiteral("status: slot %1 %2")
                            .arg(slot)
                            .arg(m_view.state().Details.cell(slot, DetailColumn::Status)));
        m_notifier.slotNamed(slot);
    }
}
