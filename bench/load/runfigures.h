#pragma once

#include "loadreport.h"

#include <vector>

// What one run measured, for comparing runs: the load phases' rows and the
// figures around them. A figure left at -1 was not taken.
struct RunFigures
{
    std::vector<PhaseRow> phases;
    double startEmpty = -1;       // seconds until every bot was online, worlds empty
    double startPeople = -1;      // the same with the people present
    double pingIdleMicros = -1;   // server CPU per ping, the people connected and idle
    double fleetIdleRss = -1;     // MB, the fleet online among the people, before any line
    double serverIdleRss = -1;    // MB, the server at the same moment
    double serverPeakRss = -1;    // MB, the server's peak over the run
    double serverSettledRss = -1; // MB, the server the settle time after the load
    double fleetSettledRss = -1;  // MB, the fleet then
    bool exact = false;           // every delivery by the rules, and a clean fleet exit
};
