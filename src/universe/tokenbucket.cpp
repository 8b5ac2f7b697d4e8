/*
 * Converts seconds to timer milliseconds, testing the cap as a double before the cast could
 * overflow.
 */
#include "tokenbucket.h"

#include <algorithm>
#include <cmath>
#include <limits>

int timerMs(double seconds)
{
    const double ms = std::ceil(seconds * 1000);
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : std::max(1, static_cast<int>(ms));
}
