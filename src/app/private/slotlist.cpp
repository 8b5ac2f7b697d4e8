#include "slotlist.h"

namespace {
std::optional<int> slotNumber(const QString &text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > FleetLimits::SlotCount)
        return std::nullopt;
    return number;
}
} // namespace

std::optional<QList<int>> parseSlotList(const QString &text, const FleetState &state, QString *error)
{
    QList<int> chosen;
    if (text == QStringLiteral("all")) {
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
            if (state.Details.hasRequiredDetails(slot))
                chosen << slot;
        return chosen;
    }
    for (const QString &item : text.split(u',')) {
        const QStringList range = item.split(u'-');
        const auto first = slotNumber(range.value(0));
        const auto last = range.size() == 2 ? slotNumber(range.value(1)) : first;
        if (range.size() > 2 || !first || !last || *last < *first) {
            if (error)
                *error = QStringLiteral("\"%1\" is not a slot list: write all, or slot numbers 1 to %2 "
                                        "such as 1,3,5-7")
                             .arg(text, QString::number(FleetLimits::SlotCount));
            return std::nullopt;
        }
        for (int slot = *first; slot <= *last; ++slot)
            chosen << slot;
    }
    return chosen;
}
