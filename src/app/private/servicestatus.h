#pragma once

#include <QString>

struct FleetState;

// The fleet's line for `systemctl status`: "N of M slots online", M being
// the slots whose details a login needs are filled.
QString serviceStatusText(const FleetState &state);
