#pragma once

#include <QByteArray>

struct FleetSnapshot;

// The status page's data for scripts: {"slots":[...], "peers":[...], ...}.
QByteArray renderSlotsJson(const FleetSnapshot &snapshot);
