#pragma once

#include <QtGlobal>

// Where a following bot stands: 200 units behind the target along its
// heading line, at its altitude, facing the same way (headings in the
// attributes' unit, world/worldattributes.h).
struct FollowPosition
{
    qint32 westEast = 0;
    qint32 altitude = 0;
    qint32 northSouth = 0;
    qint32 heading = 0;

    bool operator==(const FollowPosition &) const = default;
};

FollowPosition followPosition(qint32 westEast, qint32 altitude, qint32 northSouth, qint32 heading);

// Nearest whole number, halves to the even neighbour; values beyond the
// 32-bit range are held at its ends rather than wrapped.
qint32 roundHalfEven(double value);
