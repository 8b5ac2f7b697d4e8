#pragma once

#include "fleet/fleetstate.h"

#include <QList>
#include <QString>

#include <optional>

// The slots named on the command line: "all" (every slot whose required
// details are filled, in slot order) or a list such as "1,3,5-7", kept in
// the order written. Nothing when the text names no valid slot list.
std::optional<QList<int>> parseSlotList(const QString &text, const FleetState &state, QString *error);
