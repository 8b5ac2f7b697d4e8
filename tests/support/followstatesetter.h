#pragma once

#include "fleet/fleetstate.h"

#include <QString>

// Sets a slot's follow state up as Following would have left it, for tests
// over a bare state or a fleet without the avatars' handlers.
struct FollowStateSetter
{
    static void follow(FollowState &state, const QString &target, bool active = true)
    {
        state.m_target = target;
        state.m_active = active;
    }

    static void arm(FollowState &state, int entry, int seconds, const QString &name)
    {
        state.m_waits.at(entry) = {seconds, name};
    }
};
