#pragma once

#include "world/tokenbucket.h"

// Seconds from the configuration as a timer's milliseconds, rounded up so a
// small limit never becomes "at once", and capped to what a timer holds.
int timerMs(double seconds);
