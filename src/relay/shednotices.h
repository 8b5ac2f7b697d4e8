#pragma once

#include "fleet/fleetlimits.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// What the slots' bots dropped of the relay, worded for the operator: at
// most one notice per slot a minute, each counting what was dropped since
// the one before. The clock is passed in (milliseconds, never going back).
class ShedNotices final
{
public:
    static constexpr qint64 IntervalMs = 60000;

    struct Notice
    {
        int slot = 0;
        QString text;
    };

    // The slot's bot dropped a relayed line; true when it is the first
    // since the slot's last notice, which may bring the next one forward.
    bool dropped(int slot);
    // The notices due at `nowMs`, by slot; their counts start afresh.
    QList<Notice> takeDue(qint64 nowMs);
    // How long from `nowMs` until the next notice is due; nothing when no
    // slot has dropped anything untold.
    std::optional<qint64> nextDueInMs(qint64 nowMs) const;

private:
    struct SlotDrops
    {
        quint64 untold = 0;
        std::optional<qint64> lastNoticeMs;
    };
    // How long the slot's next notice must wait; 0 when it may come now.
    static qint64 waitMs(const SlotDrops &drops, qint64 nowMs);

    std::array<SlotDrops, FleetLimits::SlotCount> m_slots;
};
