#include "followgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The value of pi the bots have always placed themselves with.
constexpr double Pi = 3.14159265358979;
constexpr double Distance = 200.0;
constexpr qint32 FullTurn = 3600;
} // namespace

qint32 roundHalfEven(double value)
{
    constexpr double low = std::numeric_limits<qint32>::min();
    constexpr double high = std::numeric_limits<qint32>::max();
    if (std::isnan(value))
        return 0;
    // nearbyint rounds halves to even in the default rounding mode.
    return qint32(std::clamp(std::nearbyint(value), low, high));
}

FollowPosition followPosition(qint32 westEast, qint32 altitude, qint32 northSouth, qint32 heading)
{
    const double theta = heading * (Pi / 180.0) / 10.0;
    return FollowPosition{
        roundHalfEven(westEast - Distance * std::sin(theta)), altitude,
        roundHalfEven(northSouth - Distance * std::cos(theta)),
        heading % FullTurn, // C++ keeps the sign of the heading, as wanted
    };
}
