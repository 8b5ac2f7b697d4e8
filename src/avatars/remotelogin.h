#pragma once

#include "fleet/fleetnumbers.h"

#include <QString>

#include <optional>

class FleetActions;
class FleetView;
class SlotControls;

// "#login_N" and "#logout_N" from a slot's owner: step the panel to slot N
// and press Login or Logout there, as the operator would, then tell the
// requester through the hearing slot whether slot N ended up in the wanted
// state. The reply repeats N exactly as written ("07" stays "07").
//
// N must be written as digits (leading zeros allowed) and name a slot from 1
// to 50. Anything else (a word, 0, 51, 2.5, a sign, a number of any size
// beyond 50) can never be reached by stepping the panel: it gets the
// failure reply and no slot is touched.
void RemoteLogin(const FleetView &view, SlotControls &controls, FleetActions &actions, SessionId session,
                 SlotNumber slot, const QString &requester, const QString &target);
void RemoteLogout(const FleetView &view, SlotControls &controls, FleetActions &actions, SessionId session,
                  SlotNumber slot, const QString &requester, const QString &target);

// The slot a "#login_" or "#logout_" argument names, if it names one.
std::optional<SlotNumber> ParseSlotArgument(const QString &target);
